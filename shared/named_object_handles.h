#pragma once
// The handles the platform keeps for the named objects behind a role's
// record, to close them; the roles never look at them.

struct NamedObjectHandles {
  void *mapping = nullptr;
  void *guardMapping = nullptr;
  void *mutex = nullptr;
};

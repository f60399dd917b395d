#pragma once
// The check's report: one line for each thing that works, and for each that
// does not, its cause and what to do, in the user's language.
#include <string>
#include <vector>

// The exit statuses, one per outcome; where several faults are found, the
// first of this order names the status.
enum CheckStatus {
  kCheckWorks = 0,         // every check held
  kCheckCodecFault = 1,    // a codec entry, or the file it names, is wrong
  kCheckPluginFault = 2,   // the plug-in is missing, or of the wrong bitness
  kCheckLiveFailed = 3,    // the live test did not serve or decode exactly
  kCheckNothingFound = 4,  // no install found: no setup record, no folder given
  kCheckUsage = 5,         // the command line made no sense
};

struct Finding {
  bool works = true;
  std::string what;   // what was looked at, and what it is
  std::string cause;  // a fault's cause
  std::string todo;   // what to do about it
  CheckStatus status = kCheckWorks;
};

struct Report {
  bool japanese = false;
  std::vector<std::string> headings;                 // in order, each before its findings
  std::vector<std::pair<size_t, Finding>> findings;  // heading index, finding
};

// English or Japanese, as the user's interface language says.
bool UserReadsJapanese();

// `english` or `japanese` for the report's language; %1, %2... filled in.
std::string Say(const Report &report, const char *english, const char *japanese,
                const std::vector<std::string> &values = {});

void AddHeading(Report *report, const std::string &heading);
void AddFinding(Report *report, const Finding &finding);

// The status of the first fault, in CheckStatus's order; kCheckWorks when none.
CheckStatus ReportStatus(const Report &report);

// The whole report as printed, ending with the summary.
std::string ReportText(const Report &report);

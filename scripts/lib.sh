# Sourced by the scripts of this folder (and cmake/wine-emulator.sh).

# zv_install_missing NAME PACKAGE...
# Installs those Debian packages that are not installed yet, as root or through
# sudo; NAME is the caller, named in the one line printed when it installs.
zv_install_missing() {
  local caller=$1 p sudo=
  shift
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "$caller: installing ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# zv_exec_in_display COMMAND...
# Replaces the shell with COMMAND under a private X server: Wine's user32 needs
# a display even for programs that never open a window. Scripts pass
# themselves with --inside-display as COMMAND to start again inside it; run it
# in a subshell to go on afterwards.
zv_exec_in_display() {
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

# Sourced by scripts/testbed and scripts/run. Wine takes the code page of Linux file names
# from the locale: under C (or none) it cannot make a file with a Cyrillic name, so an
# environment without a locale gets C.UTF-8 (built into Debian's C library). A locale the
# user chose is left alone.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
"" | C | POSIX)
  export LANG=C.UTF-8
  [ -z "${LC_ALL:-}" ] || export LC_ALL=C.UTF-8
  [ -z "${LC_CTYPE:-}" ] || export LC_CTYPE=C.UTF-8
  ;;
esac

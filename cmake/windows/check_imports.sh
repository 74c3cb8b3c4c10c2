#!/bin/sh
# check_imports.sh OBJDUMP FILE...: every DLL that each FILE (the programs and
# the DLLs shipped beside them) imports is one of Windows' own or one that
# ships beside it. Wine brings DLLs that a clean Windows lacks (zlib1.dll, the
# compiler's runtime), so running under wine proves nothing of this.
set -u
objdump=$1
shift
windows_own="advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dwmapi.dll gdi32.dll kernel32.dll
msvcrt.dll ole32.dll oleaut32.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll
version.dll winhttp.dll ws2_32.dll"
shipped="libgcrypt-20.dll libgpg-error-0.dll"
status=0
for file in "$@"; do
  imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  if [ -z "$imports" ]; then
    echo "$file: no imports read" >&2
    status=1
  fi
  for dll in $imports; do
    case " $(echo $windows_own $shipped) " in
      *" $dll "*) ;;
      *) echo "$file imports $dll, which is neither Windows' own nor shipped beside it" >&2; status=1 ;;
    esac
  done
done
exit $status

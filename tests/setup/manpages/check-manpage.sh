#!/bin/sh
# check-manpage.sh MAN PAGE PROGRAM: PAGE renders without a warning at 80
# columns and names every option PROGRAM --help lists.
man=$1 page=$2 program=$3
warnings=$(MANWIDTH=80 "$man" --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    exit 1
fi
text=$(MANWIDTH=80 "$man" -l "$page" 2>/dev/null)
status=0
for option in $("$program" --help | grep -o -- '--[a-z-]*' | sort -u); do
    printf '%s\n' "$text" | grep -q -- "$option" || { echo "$page does not describe $option"; status=1; }
done
exit $status

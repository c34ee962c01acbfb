#!/bin/bash
# Starts a private cupsd for the tests and benchmarks: its own configuration, spool,
# log and state under FOLDER, listening on 127.0.0.1:PORT only, with one queue per
# NAME that spools each job as FOLDER/out/NAME-JOBID.pdf (a backend of its own, so
# that the jobs of one print run do not overwrite each other). The machine's own
# print service is neither used nor touched.
#
#   start-cupsd.sh FOLDER PORT NAME...
#
# Prints nothing on success; FOLDER/cupsd.pid holds the daemon's PID, which the caller
# stops. On failure it says why on stderr (with the end of the daemon's log) and
# exits with status 1.
set -u
Folder=$1 Port=$2
shift 2
Ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
Here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "private cupsd: $*" >&2
    [ -f "$Folder/log/error_log" ] && tail -n 15 "$Folder/log/error_log" >&2
    exit 1
}

for Tool in /usr/sbin/cupsd /usr/sbin/lpadmin; do
    [ -x "$Tool" ] || fail "$Tool is missing (Debian package cups)"
done
[ -f "$Ppd" ] || fail "$Ppd is missing (Debian package cups-filters)"

mkdir -p "$Folder"/{spool,cache,state,log,out,ppd,bin/backend} || fail "cannot make the folders in $Folder"
chmod 755 "$Folder" "$Folder/bin" "$Folder/bin/backend"
chmod 777 "$Folder/out"
# The filters, notifiers and daemons are the installed ones; the backend is ours.
for Part in filter daemon notifier monitor cgi-bin driver; do
    [ -e /usr/lib/cups/$Part ] && ln -sfn /usr/lib/cups/$Part "$Folder/bin/$Part"
done
install -m 755 "$Here/kivspool-backend.sh" "$Folder/bin/backend/kivspool" || fail "cannot install the spool backend"

# A copy of the generic PDF printer that also has two paper sources; like its other
# settings, the source it prints from shows in the PJL header of the spooled file.
sed 's/^\*JCLOpenUI \*manualfeed/*JCLOpenUI *InputSlot\/Paper Source: PickOne\n*OrderDependency: 100 JCLSetup *InputSlot\n*DefaultInputSlot: Upper\n*InputSlot Upper\/Upper Tray: "@PJL SET TRAY=UPPER<0A>"\n*InputSlot Lower\/Lower Tray: "@PJL SET TRAY=LOWER<0A>"\n*JCLCloseUI: *InputSlot\n\n&/' \
    "$Ppd" > "$Folder/ppd/kivtest.ppd" || fail "cannot copy $Ppd"
grep -q 'InputSlot Lower' "$Folder/ppd/kivtest.ppd" || fail "cannot add paper sources to the copy of $Ppd"

if [ "$(id -u)" = 0 ]; then
    # cupsd refuses to run its filters as root: they run as lp, which owns the spool.
    RunAs=$'User lp\nGroup lp'
    chown lp "$Folder"/{spool,cache,state,out} && chgrp lp "$Folder"/{spool,cache,state} || fail "cannot give the spool to lp"
else
    RunAs=
fi

cat > "$Folder/cupsd.conf" <<CONF
Listen 127.0.0.1:$Port
ServerName 127.0.0.1
LogLevel info
MaxLogSize 0
DefaultAuthType None
WebInterface No
Browsing No
BrowseLocalProtocols none
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow from 127.0.0.1
</Location>
CONF
cat > "$Folder/cups-files.conf" <<CONF
$RunAs
ServerRoot $Folder
RequestRoot $Folder/spool
CacheDir $Folder/cache
StateDir $Folder/state
TempDir $Folder/spool
ServerBin $Folder/bin
DataDir /usr/share/cups
ErrorLog $Folder/log/error_log
AccessLog $Folder/log/access_log
PageLog $Folder/log/page_log
FileDevice Yes
CONF

# cupsd -f stays in front; its PID is the one the caller stops.
/usr/sbin/cupsd -f -c "$Folder/cupsd.conf" -s "$Folder/cups-files.conf" >"$Folder/log/cupsd.out" 2>&1 &
echo $! > "$Folder/cupsd.pid"
export CUPS_SERVER=127.0.0.1:$Port
for _ in $(seq 100); do
    kill -0 "$(cat "$Folder/cupsd.pid")" 2>/dev/null || fail "cupsd stopped at once: $(cat "$Folder/log/cupsd.out")"
    /usr/bin/lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
done
/usr/bin/lpstat -r 2>/dev/null | grep -q "is running" || fail "cupsd does not answer on 127.0.0.1:$Port"

for Name in "$@"; do
    /usr/sbin/lpadmin -p "$Name" -E -v "kivspool:$Folder/out" -P "$Folder/ppd/kivtest.ppd" 2>"$Folder/log/lpadmin.out" ||
        fail "lpadmin -p $Name failed: $(cat "$Folder/log/lpadmin.out")"
done
exit 0

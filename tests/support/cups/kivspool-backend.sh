#!/bin/sh
# A CUPS backend for the tests: writes each job to FOLDER/QUEUE-JOBID.pdf, FOLDER
# being the path of the device URI kivspool:FOLDER. Arguments: job user title copies
# options [file]; without arguments it announces itself.
if [ $# -eq 0 ]; then
    echo 'direct kivspool "Unknown" "Kiv test spool"'
    exit 0
fi
Folder=${DEVICE_URI#kivspool:}
Target="$Folder/$PRINTER-$1.pdf"
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi > "$Target.part" && mv "$Target.part" "$Target"

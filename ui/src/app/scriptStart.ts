// Imported first by the entry, so this mark is the script's first statement.
performance.mark("vmr-script-start");

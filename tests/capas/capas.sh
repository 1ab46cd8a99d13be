#!/bin/sh
# The layers' rule, checked on the sources: core code includes nothing of the interface or
# of the text tables, and no tab includes the window's header.
raiz=${1:?source folder}
fallos=$(
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(ui|lang)/' "$raiz/src/core"
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/(ventana/)?main_window\.h"' \
    "$raiz/src/ui/tabs"
)
if [ -n "$fallos" ]; then
  echo "Includes that cross the layers:"
  echo "$fallos"
  exit 1
fi

#!/bin/sh
# QtQuick has a type of its own called Palette; in a file that imports QtQuick before
# Brinvale, Palette silently names that one and every colour turns undefined.
# Fails when a QML file imports anything before Brinvale.
status=0
for f in $(find "$1" -name '*.qml'); do
  first=$(grep -m1 '^import ' "$f")
  if grep -q '^import Brinvale' "$f" && [ "$first" != "import Brinvale" ]; then
    echo "$f: import Brinvale must come first"
    status=1
  fi
done
exit $status

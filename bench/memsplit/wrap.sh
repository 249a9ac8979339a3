#!/bin/bash
# Runs bench_home's measured launches (warm Home, the plain yardstick page) under heaptrack's
# preload, each ending at one memory stage; other launches run as they are.
# Used as BRINVALE_BENCH_WRAP by run.sh and batches.sh. MEMSPLIT_OUT: folder for the raw traces;
# MEMSPLIT_STAGE: Home's stage (home: Home drawn; settled: row artwork in).
case "$*" in
  *animate*|*homeplain*)
    export BRINVALE_BENCH_STOP=${MEMSPLIT_STAGE:-settled}
    case "$1" in *homeplain*) export BRINVALE_BENCH_STOP=plain;; esac
    # batches.sh: the renderer's own account of its batches instead of a heap trace.
    if [ -n "${MEMSPLIT_BATCHES:-}" ]; then
      export QSG_RENDERER_DEBUG=render,build
      exec "$@" 2> "$MEMSPLIT_OUT/${1##*/}.$$.render"
    fi
    # Named before the preload is set, so that no helper command is traced.
    export DUMP_HEAPTRACK_OUTPUT="$MEMSPLIT_OUT/${1##*/}.$$.raw"
    export LD_PRELOAD=/usr/lib/heaptrack/libheaptrack_preload.so
    exec "$@";;
  *) exec "$@";;
esac

# Runs one fuzzer: MODE=replay executes every committed corpus file once; MODE=fuzz starts from the
# corpus and mutates for a bounded number of runs, writing new inputs only to SCRATCH so that the
# committed corpus never changes.
if(NOT EXISTS "${FUZZER}")
    message(FATAL_ERROR "Fuzzer ${FUZZER} is not built")
endif()

if(MODE STREQUAL "replay")
    file(GLOB inputs "${CORPUS}/*")
    execute_process(COMMAND "${FUZZER}" -timeout=10 ${inputs} RESULT_VARIABLE result)
else()
    file(REMOVE_RECURSE "${SCRATCH}")
    file(MAKE_DIRECTORY "${SCRATCH}")
    execute_process(COMMAND "${FUZZER}" -runs=20000 -max_total_time=60 -timeout=10 -max_len=8192
                            -rss_limit_mb=2048 -seed=1 -artifact_prefix=${SCRATCH}/
                            "${SCRATCH}" "${CORPUS}"
                    RESULT_VARIABLE result)
endif()

if(NOT result EQUAL 0)
    message(FATAL_ERROR "${FUZZER} failed (${result})")
endif()

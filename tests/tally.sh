# shellcheck shell=bash
# The tally of a test script's cases, for it to source:
#   verdict NAME WHY    passed when WHY is empty, else failed, WHY telling why
#   summary             the counts, and the script's status: 0 when none failed
passed=0
failed=0
verdict() {
    if [ -z "$2" ]; then
        passed=$((passed + 1))
        echo "ok      $1"
    else
        failed=$((failed + 1))
        echo "FAILED  $1:$2"
    fi
}
summary() {
    echo "$passed passed, $failed failed"
    [ "$failed" = 0 ]
}

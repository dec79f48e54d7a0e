#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs ShellCheck over every shell script in the repository: a finding of any
# severity fails. An exception is written beside its line as
# "# shellcheck disable=SCnnnn" with the reason above it.
set -eu
cd "$(dirname "$0")/.."

git ls-files -z -- '*.sh' .ci/run | xargs -0 shellcheck --severity=style

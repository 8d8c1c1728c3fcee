#!/usr/bin/env bash
# Reports the type names (class, struct, enum) declared at namespace level in more than one header under
# src/, with where each is declared. Two types of one name invite a one-definition-rule break and make the
# code hard to search. It changes nothing.
# Exit status: 0 when every name is declared once, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

twice=$(grep -rnoE --include='*.h' '^(struct|class|enum class|enum struct|enum)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final[[:space:]]*)?(:[^:]|\{|$)' src \
  | sed -E 's/^([^:]+):([0-9]+):(struct|class|enum class|enum struct|enum)[[:space:]]+([A-Za-z_][A-Za-z0-9_]*).*/\4 \1:\2/' \
  | sort | awk '{n[$1]++; w[$1] = w[$1] " " $2} END {for (k in n) if (n[k] > 1) print k ":" w[k]}' | sort)
if [ -n "$twice" ]; then
  echo "$twice"
  exit 1
fi

#!/usr/bin/env bash
# Validates the bundle's Turtle files against the LV2 schemas that lv2-dev installs, and only those:
# other plug-ins in the system's LV2 folder are not this test's business.
# JUCE 7.0.5's LV2 generator writes a few statements that sord_validate flags although hosts accept
# them (doap properties on the plug-in, the UI's extension data and features, an enumeration on the
# partial-set parameter, the program property). Those are listed below; anything else fails the test.
set -uo pipefail
sord_validate=$1
bundle=$2

grep -q '<urn:tovena:lirondo4>' "$bundle/manifest.ttl" || { echo "manifest.ttl does not name <urn:tovena:lirondo4>"; exit 1; }

known='^Subject not in domain <http://usefulinc\.com/ns/doap#Project>\| urn:tovena:lirondo4 http://usefulinc\.com/ns/doap#(maintainer|release) 
^Object not in range <http://lv2plug\.in/ns/lv2core#ExtensionData>\| urn:tovena:lirondo4:UI http://lv2plug\.in/ns/lv2core#extensionData 
^Object not in range <http://lv2plug\.in/ns/lv2core#Feature>\| urn:tovena:lirondo4:UI http://lv2plug\.in/ns/lv2core#optionalFeature 
^Subject not in domain <http://lv2plug\.in/ns/lv2core#Port>\| urn:tovena:lirondo4:sieve http://lv2plug\.in/ns/lv2core#portProperty http://lv2plug\.in/ns/lv2core#enumeration$
^Use of undefined property\| [^ ]+ urn:tovena:lirondo4:Program 
^Property <urn:tovena:lirondo4:Program> has no label\| [^ ]+ urn:tovena:lirondo4:Program '

mapfile -t schemas < <(dpkg-query -L lv2-dev | grep '\.ttl$' | sort)
[ ${#schemas[@]} -gt 0 ] || { echo "no LV2 schemas: lv2-dev is not installed (tools/setup.sh installs it)"; exit 1; }
output=$("$sord_validate" "${schemas[@]}" "$bundle"/*.ttl 2>&1)
echo "$output" | tail -n 1

# One line per finding: the message, then its statement's words.
findings=$(echo "$output" | awk '
  /^error: / { if (msg != "") print msg "|" stmt; msg = substr($0, 8); stmt = ""; next }
  /^Found / { next }
  msg != "" { for (i = 1; i <= NF; ++i) stmt = stmt " " $i }
  END { if (msg != "") print msg "|" stmt }')

unexpected=$(echo "$findings" | grep -v '^$' | grep -vE "$known")
if [ -n "$unexpected" ]; then
  echo "Unexpected findings:"
  echo "$unexpected"
  exit 1
fi
echo "The LV2 description is valid apart from the known generator findings"

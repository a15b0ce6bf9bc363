# Sourced by the standalone tests: colours that only the instrument's own window paints, read from a
# screenshot. The window's JUCE title bar puts the editor at (4, 30) inside the window.
#   editor_colour <png> <editor x> <editor y> <x> <y>    prints the colour at editor point (x, y) as RRGGBB
#   expect_editor_colour <png> <ex> <ey> <what> <x> <y> <RRGGBB> <slack>
#                                                         passes when every channel is within slack
editor_colour() {
  convert "$1" -format "%[hex:p{$(( $2 + $4 )),$(( $3 + $5 ))}]" info: | cut -c1-6
}

expect_editor_colour() {
  local png=$1 ex=$2 ey=$3 what=$4 x=$5 y=$6 want=$7 slack=$8 got c
  got=$(editor_colour "$png" "$ex" "$ey" "$x" "$y")
  for c in 0 2 4; do
    local a=$(( 16#${got:$c:2} )) b=$(( 16#${want:$c:2} ))
    if [ $(( a > b ? a - b : b - a )) -gt "$slack" ]; then
      echo "FAILED: $what at ($x, $y) is #$got, not #$want"
      return 1
    fi
  done
  return 0
}

# The idle editor: meter, screen ground and ink, a white key, a lit lock LED and the dark LED of the
# Workbench button. Returns the number of mismatches.
check_idle_editor() {
  local png=$1 ex=$2 ey=$3 failures=0
  expect_editor_colour "$png" "$ex" "$ey" "peak meter" 900 30 0B0806 3 || failures=$((failures + 1))
  expect_editor_colour "$png" "$ex" "$ey" "screen ground" 18 494 1A0C05 3 || failures=$((failures + 1))
  expect_editor_colour "$png" "$ex" "$ey" "screen ink" 24 494 0B0806 3 || failures=$((failures + 1))
  expect_editor_colour "$png" "$ex" "$ey" "white key C2" 30 702 EFE4CC 3 || failures=$((failures + 1))
  expect_editor_colour "$png" "$ex" "$ey" "lit lock LED" 403 62 FFB347 3 || failures=$((failures + 1))
  expect_editor_colour "$png" "$ex" "$ey" "Workbench LED" 757 30 3A1F12 3 || failures=$((failures + 1))
  return $failures
}

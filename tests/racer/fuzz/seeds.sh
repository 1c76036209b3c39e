#!/usr/bin/env bash
# tests/racer/fuzz/seeds.sh FOLDER: the animation sound lists' starting
# corpus: a racer's list as the format describes it, and the shapes the
# reader refuses or drops (no declaration, lists past their slots, events
# past their array, a list without its own count).
set -euo pipefail
mkdir -p "$1"
cat > "$1/racer" <<'XML'
<?xml version="1.0"?>
<xo_AnimData><AnimData numentries="1">
<AnimAudioEntryList modelname="blaze_kart" positionname="engine" numentries="2">
<AnimAudioEntry flag="1" animname="drive" hashname="REV" frame="10"/>
<AnimAudioEntry flag="4" animname="idle" hashname="HUM" frame="0.5"/>
<AnimAudioEntry flag="2" animname="land" hashname="DROPPED" frame="3"/>
</AnimAudioEntryList>
<AnimAudioEntryList modelname="dropped"><AnimAudioEntry flag="1"/></AnimAudioEntryList>
</AnimData></xo_AnimData>
XML
printf '<xo_AnimData><AnimData numentries="70000"/></xo_AnimData>' > "$1/undeclared"

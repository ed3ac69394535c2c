# Makes the asset folder OUT (textures/terrain, textures/trees,
# textures/grass) with the program TEXKIT from the installed packages named
# in sources.cmake. A missing package leaves its files out; the game then
# draws those parts procedurally. Run by the build as
#   cmake -DTEXKIT=... -DOUT=... -DWORK=... -P make_assets.cmake
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
set(T ${OUT}/textures)
file(MAKE_DIRECTORY ${WORK})

function(kit)
  execute_process(COMMAND ${TEXKIT} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(WARNING "texkit ${ARGV0} ${ARGV1} : ${err}")
  endif()
endfunction()

# Files out of the rally game's archive.
set(_zip_entries textures/detail.jpg textures/veg/grass.png textures/veg/grass2.png
    textures/veg/grass-sprite.png textures/veg/thick-leafes.png textures/veg/needle.png)
set(TR ${WORK}/trigger)
if(EXISTS ${TEXKIT_TRIGGER})
  find_program(UNZIP unzip)
  if(UNZIP)
    execute_process(COMMAND ${UNZIP} -o -q -j ${TEXKIT_TRIGGER} ${_zip_entries} -d ${TR} RESULT_VARIABLE rc)
  endif()
endif()

set(GRASS ${TEXKIT_BZFLAG}/std_ground.png)
set(G ${TEXKIT_GIMP})
# Terrain layers: source, times repeated, tint r g b, desaturation, relief.
set(_layers
  "green|${GRASS}|4|0.92|1.06|0.88|0.10|1.5"
  "fairway|${GRASS}|3|1.00|1.04|0.80|0.05|2.0"
  "rough|${GRASS}|2|0.82|0.86|0.60|0.00|4.0"
  "sand|${TR}/detail.jpg|2|1.45|1.30|1.00|0.00|2.5"
  "dirt|${G}/Stone/ground1.pat|6|0.90|0.82|0.72|0.10|4.0"
  "forest|${G}/Stone/ground1.pat|5|0.55|0.52|0.40|0.20|5.0"
  "path|${TR}/detail.jpg|3|1.00|0.97|0.92|0.00|3.0")
foreach(_l IN LISTS _layers)
  string(REPLACE "|" ";" _f "${_l}")
  list(GET _f 0 name)
  list(GET _f 1 src)
  list(GET _f 2 times)
  list(GET _f 3 r)
  list(GET _f 4 g)
  list(GET _f 5 b)
  list(GET _f 6 desat)
  list(GET _f 7 relief)
  if(EXISTS ${src})
    kit(layer ${src} ${T}/terrain/${name}_color.jpg ${T}/terrain/${name}_nh.jpg ${times} 1024 ${r} ${g} ${b} ${desat} ${relief})
  endif()
endforeach()

# Bark: one photo, tinted per species.
set(_bark
  "oak|0.85|0.80|0.75|0.2"
  "birch|2.10|2.10|2.00|0.85"
  "pine|1.00|0.78|0.62|0.0"
  "fir|0.75|0.70|0.66|0.2")
foreach(_b IN LISTS _bark)
  string(REPLACE "|" ";" _f "${_b}")
  list(GET _f 0 name)
  list(GET _f 1 r)
  list(GET _f 2 g)
  list(GET _f 3 b)
  list(GET _f 4 desat)
  if(EXISTS ${G}/Wood/bark.pat)
    kit(layer ${G}/Wood/bark.pat ${T}/trees/bark_${name}_color.jpg ${T}/trees/bark_${name}_nh.jpg 4 512 ${r} ${g} ${b} ${desat} 4.0)
  endif()
endforeach()

# Leaf cards.
if(EXISTS ${TR}/thick-leafes.png)
  kit(card ${TR}/thick-leafes.png ${T}/trees/leaves_broad.png 1024 1.0 1.0 1.0)
  kit(card ${TR}/thick-leafes.png ${T}/trees/leaves_oak.png 1024 0.90 0.95 0.85)
  kit(card ${TR}/thick-leafes.png ${T}/trees/leaves_birch.png 1024 1.25 1.35 0.85)
endif()
if(EXISTS ${TR}/needle.png)
  # The photo is a whole fir: its crown's middle makes the card.
  kit(card ${TR}/needle.png ${T}/trees/leaves_conifer.png 1024 0.75 0.85 0.60 0.34 0.22 0.74 0.62)
endif()

# Grass tufts: the tall green tuft first, then three short ones (one dry).
if(EXISTS ${TR}/grass.png AND EXISTS ${TR}/grass2.png AND EXISTS ${TR}/grass-sprite.png)
  kit(atlas ${T}/grass/tufts.png 512 ${TR}/grass.png ${TR}/grass-sprite.png ${TR}/grass2.png ${TR}/grass-sprite.png)
endif()

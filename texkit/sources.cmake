# Files of the Debian packages the game's textures are made from (installed
# by scripts/install-deps; their licences are listed in assets/TEXTURES.md).
set(TEXKIT_BZFLAG /usr/share/games/bzflag)
set(TEXKIT_TRIGGER /usr/share/games/trigger-rally/data.zip)
set(TEXKIT_GIMP /usr/share/gimp/2.0/patterns)
set(TEXKIT_SOURCE_FILES
  ${TEXKIT_BZFLAG}/std_ground.png
  ${TEXKIT_TRIGGER}
  ${TEXKIT_GIMP}/Wood/bark.pat
  ${TEXKIT_GIMP}/Stone/ground1.pat)

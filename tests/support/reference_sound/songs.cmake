# Real songs from Debian packages (scripts/install-deps.sh test), for the
# differential test and the sink checks of the sound tests.
# Amiga frequencies: njam-data's; speed changes (F06 on its first row, F03
# 6.7 s in) with Amiga frequencies: heroes07; 16 channels and the volume
# column, note delays and retriggers: gemdropx's; slides, vibrato and
# retriggers: ballz-data's.
set(SNOWFIELD_AMIGA_SONG /usr/share/games/njam/data/dali.xm)
set(SNOWFIELD_SPEED_SONG /usr/share/games/heroes/mod/heroes07.xm)
set(SNOWFIELD_REAL_SONGS
  ${SNOWFIELD_AMIGA_SONG}
  /usr/share/games/njam/data/satisfy.xm
  ${SNOWFIELD_SPEED_SONG}
  /usr/share/games/gemdropx/sounds/2force.xm
  /usr/share/games/gemdropx/sounds/hr_suds.xm
  /usr/share/games/ballz/finalman-quickie.xm)
# The two the sink checks play: given on the command line, in a pack under
# Wine and dropped on the page, they must sound like the reference.
set(SNOWFIELD_SINK_SONGS ${SNOWFIELD_AMIGA_SONG} ${SNOWFIELD_SPEED_SONG})

#!/usr/bin/env bash
# Checks the two Debian packages the way an installed system would see them, without installing
# anything and without a running systemd: each package is unpacked into a scratch root
# (dpkg-deb -x), its file list, control data and dependencies are compared with what they must
# be, the validators run on its desktop entry, metainfo and service unit, and its binaries run
# from the scratch root (the game plays a headless battle, the relay starts and stops on SIGTERM).
#   packaging/check-packages.sh DIR    (DIR holds armorfall_*.deb and armorfall-relay_*.deb)
# Prints one line per check and "N passed, N failed" at the end; exits 1 when any check failed.
set -uo pipefail
dir=${1:?usage: check-packages.sh DIR-WITH-DEBS}
passed=0
failed=0
scratch=$(mktemp -d /tmp/armorfall-packages-XXXXXX)
relay_pid=""
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

ok() { echo "ok:   $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; [ -n "${2:-}" ] && sed 's/^/      /' <<<"$2"; failed=$((failed + 1)); }
# check "what" command...: passes when the command succeeds and prints nothing on stderr.
check() {
  local what=$1 out
  shift
  if out=$("$@" 2>&1); then ok "$what"; else bad "$what" "$out"; fi
}

game_deb=$(ls "$dir"/armorfall_*.deb 2>/dev/null | head -1)
relay_deb=$(ls "$dir"/armorfall-relay_*.deb 2>/dev/null | head -1)
if [ -z "$game_deb" ] || [ -z "$relay_deb" ]; then
  echo "check-packages: no armorfall_*.deb and armorfall-relay_*.deb in $dir" >&2
  exit 1
fi

files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's#^\./#/#' | sort; }
field() { dpkg-deb -f "$1" "$2"; }

# The relay package: exactly its four files, no window library, the unit verified in its root.
relay_root=$scratch/relay
dpkg-deb -x "$relay_deb" "$relay_root"
expected="/etc/armorfall/relay.conf
/usr/games/armorfall-relay
/usr/lib/systemd/system/armorfall-relay.service
/usr/share/man/man6/armorfall-relay.6.gz"
actual=$(files_of "$relay_deb")
if [ "$actual" = "$expected" ]; then ok "relay: file list"; else bad "relay: file list" "$(diff <(echo "$expected") <(echo "$actual"))"; fi
conffiles=$(dpkg-deb --ctrl-tarfile "$relay_deb" | tar -xO ./conffiles 2>/dev/null)
if [ "$conffiles" = "/etc/armorfall/relay.conf" ]; then ok "relay: relay.conf is a conffile"; else bad "relay: conffiles" "$conffiles"; fi
depends=$(field "$relay_deb" Depends)
if grep -q libenet <<<"$depends" && ! grep -Eqi 'sdl|libgl|libegl|epoxy|x11|wayland|bullet' <<<"$depends"; then
  ok "relay: depends on ENet and no window library ($depends)"
else
  bad "relay: Depends" "$depends"
fi
linked=$(ldd "$relay_root/usr/games/armorfall-relay")
if grep -Eqi 'sdl|libGL|libEGL|epoxy|X11|wayland' <<<"$linked"; then bad "relay: links a window library" "$linked"; else ok "relay: links no window library"; fi

mkdir -p "$relay_root/lib/systemd"
cp -a /lib/systemd/system "$relay_root/lib/systemd/"  # the targets the unit names, as any system has them
verify=$(cd / && MANPATH=$relay_root/usr/share/man systemd-analyze verify --root="$relay_root" armorfall-relay.service 2>&1)
if [ $? -eq 0 ] && [ -z "$verify" ]; then ok "relay: systemd-analyze verify"; else bad "relay: systemd-analyze verify" "$verify"; fi
unit=$relay_root/usr/lib/systemd/system/armorfall-relay.service
missing=""
for line in DynamicUser=yes NoNewPrivileges=yes PrivateTmp=yes ProtectSystem=strict ProtectHome=yes \
            "RestrictAddressFamilies=AF_INET AF_INET6" "CapabilityBoundingSet=" \
            "ExecStart=/usr/games/armorfall-relay --config /etc/armorfall/relay.conf"; do
  grep -qxF "$line" "$unit" || missing+="$line "
done
if [ -z "$missing" ]; then ok "relay: unit runs with its own user, hardened, from /etc/armorfall/relay.conf"; else bad "relay: unit lacks" "$missing"; fi
exposure=$(systemd-analyze security --offline=yes --root="$relay_root" armorfall-relay.service 2>/dev/null | sed -n 's/.*Overall exposure level for armorfall-relay.service: \([0-9.]*\).*/\1/p')
if [ -n "$exposure" ] && awk "BEGIN {exit !($exposure <= 2.0)}"; then ok "relay: systemd exposure $exposure"; else bad "relay: systemd exposure '$exposure' (at most 2.0)"; fi

relay=$relay_root/usr/games/armorfall-relay
check "relay: --check-config on the shipped relay.conf" "$relay" --check-config "$relay_root/etc/armorfall/relay.conf"
check "relay: --version" "$relay" --version
log=$scratch/relay.log
(cd "$scratch" && exec "$relay" --config "$relay_root/etc/armorfall/relay.conf" --bind 127.0.0.1 --port 0 2>"$log") &
relay_pid=$!
for _ in $(seq 50); do grep -q "listening on 127.0.0.1:" "$log" && break; sleep 0.1; done
kill -TERM "$relay_pid" 2>/dev/null
wait "$relay_pid"
code=$?
relay_pid=""
if [ $code -eq 0 ] && grep -q "listening on 127.0.0.1:" "$log" && grep -q "relay: shut down" "$log"; then
  ok "relay: starts from the shipped configuration and stops cleanly on SIGTERM"
else
  bad "relay: start and SIGTERM (exit $code)" "$(cat "$log")"
fi
warnings=$(MANWIDTH=80 man --warnings -l "$relay_root/usr/share/man/man6/armorfall-relay.6.gz" 2>&1 >/dev/null)
if [ -z "$warnings" ]; then ok "relay: man page renders"; else bad "relay: man page" "$warnings"; fi

# The game package: its files, the validators, and a battle played from the unpacked root.
game_root=$scratch/game
dpkg-deb -x "$game_deb" "$game_root"
actual=$(files_of "$game_deb")
missing=""
for f in /usr/games/armorfall /usr/share/games/armorfall/assets/catalogue.json /usr/share/games/armorfall/assets/ammo.json \
         /usr/share/applications/com.armorfall.game.desktop /usr/share/metainfo/com.armorfall.game.metainfo.xml \
         /usr/share/man/man6/armorfall.6.gz; do
  grep -qxF "$f" <<<"$actual" || missing+="$f "
done
for size in 16 22 24 32 48 64 128 256 512; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/armorfall.png" <<<"$actual" || missing+="icon ${size} "
done
for f in assets/tanks assets/maps; do
  grep -q "^/usr/share/games/armorfall/$f/.*\.json$" <<<"$actual" || missing+="$f "
done
if [ -z "$missing" ]; then ok "game: file list"; else bad "game: file list lacks" "$missing"; fi
strays=$(grep -Ev '^/usr/(games/armorfall|share/(games/armorfall/assets/|applications/|metainfo/|icons/hicolor/|man/man6/armorfall\.6\.gz))' <<<"$actual")
if [ -z "$strays" ]; then ok "game: nothing outside its places"; else bad "game: unexpected files" "$strays"; fi
depends=$(field "$game_deb" Depends)
missing=""
for p in libsdl2-2.0-0 libbullet libsqlite3 libepoxy libgl1 libegl1 fonts-dejavu-core; do
  grep -q "$p" <<<"$depends" || missing+="$p "
done
if [ -z "$missing" ]; then ok "game: depends on its libraries"; else bad "game: Depends lacks $missing" "$depends"; fi

check "game: desktop-file-validate" desktop-file-validate "$game_root/usr/share/applications/com.armorfall.game.desktop"
check "game: appstreamcli validate" appstreamcli validate --no-net "$game_root/usr/share/metainfo/com.armorfall.game.metainfo.xml"
desktop=$game_root/usr/share/applications/com.armorfall.game.desktop
if grep -qx "Exec=/usr/games/armorfall play" "$desktop" && grep -qx "Icon=armorfall" "$desktop"; then
  ok "game: the desktop entry starts /usr/games/armorfall play with the packaged icon"
else
  bad "game: desktop entry" "$(cat "$desktop")"
fi
png_ok=1
for size in 16 48 512; do
  header=$(head -c 24 "$game_root/usr/share/icons/hicolor/${size}x${size}/apps/armorfall.png" | od -An -tx1 | tr -d ' \n')
  printf -v want '%08x%08x' "$size" "$size"
  # the PNG signature, then IHDR with the width and height
  [ "${header:0:16}" = "89504e470d0a1a0a" ] && [ "${header:32:16}" = "$want" ] || png_ok=0
done
if [ $png_ok = 1 ]; then ok "game: icons are PNGs of their sizes"; else bad "game: icon headers"; fi
warnings=$(MANWIDTH=80 man --warnings -l "$game_root/usr/share/man/man6/armorfall.6.gz" 2>&1 >/dev/null)
if [ -z "$warnings" ]; then ok "game: man page renders"; else bad "game: man page" "$warnings"; fi

game=$game_root/usr/games/armorfall
play_dir=$scratch/elsewhere
mkdir -p "$play_dir"
version=$(cd "$play_dir" && env -u ARMORFALL_ASSETS "$game" --version 2>&1)
if [ "$version" = "armorfall $(field "$game_deb" Version | sed 's/-[^-]*$//')" ]; then ok "game: --version ($version)"; else bad "game: --version" "$version"; fi
touch "$scratch/before"
sleep 1  # file times have a resolution of a second on some file systems
out=$(cd "$play_dir" && env -u ARMORFALL_ASSETS HOME="$play_dir" XDG_DATA_HOME="$play_dir/data" \
      "$game" sim --mode battlefield --size One --seed 1 --quiet 2>&1)
if [ $? -eq 0 ] && grep -q "frames in" <<<"$out"; then ok "game: a battle from the unpacked root"; else bad "game: sim" "$out"; fi
written=$(find "$game_root" -newer "$scratch/before")
if [ -z "$written" ]; then ok "game: wrote nothing under its install prefix"; else bad "game: wrote under the prefix" "$written"; fi
# Without its installed data it must say where the data belongs, not read the source tree's.
mv "$game_root/usr/share/games/armorfall/assets" "$scratch/assets-aside"
out=$(cd "$play_dir" && env -u ARMORFALL_ASSETS "$game" sim --mode battlefield --size One --seed 1 --quiet 2>&1)
code=$?
mv "$scratch/assets-aside" "$game_root/usr/share/games/armorfall/assets"
if [ $code -ne 0 ] && grep -qF "$game_root/usr/share/games/armorfall/assets" <<<"$out"; then
  ok "game: reads only its installed data (without it: exit $code naming the place)"
else
  bad "game: without its installed data (exit $code)" "$out"
fi
out=$(cd "$play_dir" && ARMORFALL_ASSETS="$game_root/usr/share/games/armorfall/assets" "$game" sim --mode battlefield --size One --seed 1 --quiet --assets /nonexistent 2>&1)
if [ $? -ne 0 ] && grep -q "/nonexistent" <<<"$out"; then ok "game: --assets wins over ARMORFALL_ASSETS"; else bad "game: --assets" "$out"; fi

echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

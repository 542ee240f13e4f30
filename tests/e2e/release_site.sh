# The files the release server serves for kesselgrint.app. Source it.
#
# make_release_site <folder> <installer> <minisign secret key> puts the installer at
# downloads/KesselGrint_<version>_installer.exe, signs it, and adds a copy with one byte changed
# at tampered/ (same name, same signature). Then:
#   publish <address path>   the manifest names https://kesselgrint.app<address path>
#   answer_manifest <status> the manifest's address answers that status (none: the manifest)
#   hold_download            a download from /gated/ stops halfway (needs `download_gate`, the
#   let_download_finish      server's --gate file) until let_download_finish

readonly release_version=1.4.2
readonly installer_name=KesselGrint_${release_version}_installer.exe

make_release_site() {
  local folder=$1 installer=$2 secret_key=$3
  mkdir -p "$folder/desktop" "$folder/downloads" "$folder/tampered"
  cp "$installer" "$folder/downloads/$installer_name"
  minisign -S -q -s "$secret_key" -m "$folder/downloads/$installer_name" \
    -t "KesselGrint $release_version" </dev/null
  release_signature=$(base64 -w0 "$folder/downloads/$installer_name.minisig")
  cp "$folder/downloads/$installer_name" "$folder/tampered/$installer_name"
  printf 'X' | dd of="$folder/tampered/$installer_name" bs=1 seek=1000 conv=notrunc status=none
  if cmp -s "$folder/downloads/$installer_name" "$folder/tampered/$installer_name"; then
    echo "the tampered copy equals the installer" >&2
    return 1
  fi
  release_site=$folder
  publish "/downloads/$installer_name"
}

publish() {
  local address="https://kesselgrint.app$1"
  printf '{"version":"%s","platforms":{"windows-x86_64":{"url":"%s","signature":"%s"}}}' \
    "$release_version" "$address" "$release_signature" >"$release_site/desktop/latest.json"
}

answer_manifest() {
  if [[ $1 == none ]]; then
    rm -f "$release_site/desktop/latest.json.status"
  else
    echo "$1" >"$release_site/desktop/latest.json.status"
  fi
}

hold_download() { rm -f "$download_gate"; }
let_download_finish() { touch "$download_gate"; }

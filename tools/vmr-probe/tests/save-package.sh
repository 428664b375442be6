#!/usr/bin/env bash
# save-package: a saved package opens with the same document JSON, carries
# the assets of --assets-from, and a save onto a folder fails cleanly.
probe=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

"$probe" open-package --demo > "$dir/doc.json" || { echo "demo"; exit 1; }
"$probe" save-package "$dir/a.vmr" < "$dir/doc.json" || { echo "save exited $?"; fail=1; }
"$probe" open-package "$dir/a.vmr" > "$dir/back.json" || { echo "reopen"; fail=1; }
cmp -s "$dir/doc.json" "$dir/back.json" || { echo "document differs after a save"; fail=1; }

python3 - "$dir" <<'PY' || fail=1
import sys, zipfile
d = sys.argv[1]
src = zipfile.ZipFile(d + "/a.vmr")
with zipfile.ZipFile(d + "/old.vmr", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("manifest.json", src.read("manifest.json").decode().replace(
        src.read("manifest.json").decode().split('"created_at": "')[1].split('"')[0],
        "2001-02-03T04:05:06Z"))
    z.writestr("document.json", src.read("document.json"))
    z.writestr("assets/images/b.png", b"b" * 10)
    z.writestr("assets/fonts/F.ttf", b"f" * 10)
    z.writestr("assets/images/תמונה.png", b"t" * 10)
    z.writestr("previews/p.png", b"p")
PY
"$probe" save-package "$dir/b.vmr" --assets-from "$dir/old.vmr" < "$dir/doc.json" || { echo "save with assets"; fail=1; }
python3 - "$dir/b.vmr" <<'PY' || fail=1
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
names = [i.filename for i in z.infolist()]
want = ["manifest.json", "document.json", "assets/fonts/F.ttf", "assets/images/b.png",
        "assets/images/תמונה.png"]
assert names == want, names
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_DEFLATED, i.filename
    # Bit 11 marks a UTF-8 name; a plain ASCII name keeps no flag.
    utf8 = not i.filename.isascii()
    assert (i.flag_bits & 0x800 != 0) == utf8, (i.filename, i.flag_bits)
    assert i.date_time == (1980, 1, 1, 0, 0, 0), (i.filename, i.date_time)
m = json.loads(z.read("manifest.json"))
assert m["created_at"] == "2001-02-03T04:05:06Z", m["created_at"]
PY
listing=$(LC_ALL=C.UTF-8 unzip -l "$dir/b.vmr") || { echo "unzip -l exited $?"; fail=1; }
printf '%s\n' "$listing" | grep -q ' assets/images/תמונה.png$' || { echo "unzip -l: $listing"; fail=1; }

mkdir "$dir/folder"
out=$("$probe" save-package "$dir/folder" < "$dir/doc.json" 2>&1) && { echo "save onto a folder succeeded"; fail=1; }
printf '%s\n' "$out" | grep -q 'Storage error: Atomic save failed: ' || { echo "folder: $out"; fail=1; }
ls -A "$dir" | grep -q tmp_ && { echo "temporary file left"; fail=1; }
exit $fail

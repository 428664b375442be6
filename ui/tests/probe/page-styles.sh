#!/usr/bin/env bash
# A paragraph given a style the page offers (or an imported paragraph's role)
# is laid out by the host in the face, weight, size and leading of that
# style, and the style list shows those same values. Each case converts a
# small book of the template (a chapter heading over a run of pointed text)
# and reads the laid-out runs of the paragraph from the host's pages.
node=$1
probe=$2
host=$3
fail=0
ui() { "$node" "$probe" "$@"; }
problem() { echo "FAIL: $*"; fail=1; }

# template  flow  style  family  weight  size  leading
cases='
gemara   gemara  style-gemara-heading   Frank_Ruhl_Libre   700 20    26
gemara   gemara  style-gemara-main      Frank_Ruhl_Libre   700 13.5  20.9
gemara   gemara  heading-1              Frank_Ruhl_Libre   700 20    26
gemara   gemara  heading-2              Frank_Ruhl_Libre   700 17.55 27.17
gemara   gemara  blockquote             Frank_Ruhl_Libre   700 13.5  20.9
gemara   rashi   style-rashi-body       Noto_Rashi_Hebrew  400 10.5  15.5
gemara   rashi   style-dibur-hamatchil  Frank_Ruhl_Libre   700 12.5  16
gemara   notes   style-footnotes        Frank_Ruhl_Libre   400 9     12.6
mikraot  gemara  heading-1              Frank_Ruhl_Libre   700 20    26
prose    gemara  normal                 Frank_Ruhl_Libre   400 11    14.5
prose    gemara  heading-1              Frank_Ruhl_Libre   700 17.6  23.2
prose    gemara  heading-2              Frank_Ruhl_Libre   700 14.3  18.85
prose    gemara  heading-3              Frank_Ruhl_Libre   700 12.65 16.68
prose    gemara  blockquote             Frank_Ruhl_Libre   400 11    14.5
prose    gemara  list-item              Frank_Ruhl_Libre   400 11    14.5
notes    gemara  heading-1              Frank_Ruhl_Libre   700 17.6  23.2
notes    notes   style-footnotes        Frank_Ruhl_Libre   400 9     12.6
bulletin gemara  heading-2              Frank_Ruhl_Libre   700 14.3  18.85
'

# The text of the styled paragraph: long enough to break into several lines
# at any of the sizes, so the leading shows between its baselines.
styled='מֵאֵימָתַי קוֹרִין אֶת שְׁמַע בְּעַרְבִית מִשָּׁעָה שֶׁהַכֹּהֲנִים נִכְנָסִים לֶאֱכוֹל בִּתְרוּמָתָן עַד סוֹף הָאַשְׁמוּרָה הָרִאשׁוֹנָה דִּבְרֵי רַבִּי אֱלִיעֶזֶר וַחֲכָמִים אוֹמְרִים עַד חֲצוֹת רַבָּן גַּמְלִיאֵל אוֹמֵר עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר'
body='וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ וְחֹשֶׁךְ עַל פְּנֵי תְהוֹם'

while read -r template flow style family weight size leading; do
  [ -n "$template" ] || continue
  family=${family//_/ }
  state=$(STYLED="$styled" BODY="$body" "$node" -e '
    const [template, flow, style] = process.argv.slice(1);
    const flows = { gemara: [{ id: "b-0", text: process.env.BODY }], rashi: [], tosafot: [], notes: [] };
    flows[flow].push({ id: "s-1", styleId: style, text: process.env.STYLED });
    if (flow !== "gemara") flows[flow].push({ id: "s-2", text: process.env.BODY });
    console.log(JSON.stringify({ title: "t", templateType: template, flows }));' "$template" "$flow" "$style")
  listed=$(printf '%s' "$state" | ui style-list)
  pages=$(printf '%s' "$state" | ui to-root --for layout | "$host" typeset --pages-json) || { problem "$template $style: the host did not lay it out: $(printf '%s' "$pages" | head -c 200)"; continue; }
  verdict=$(printf '%s' "$pages" | STYLED="$styled" LISTED="$listed" "$node" -e '
    const [template, style, family, weight, size, leading] = process.argv.slice(1);
    const pages = JSON.parse(require("fs").readFileSync(0, "utf8"));
    // Words compared by their letters: the host may write the points of a letter in another order.
    const bare = (word) => word.normalize("NFD").replace(/\p{M}/gu, "");
    const words = new Set(process.env.STYLED.split(" ").map(bare));
    // The paragraph'"'"'s lines: every word of theirs is one of its words.
    const mine = [];
    for (const page of pages) for (const frame of page.frames) for (const line of frame.lines)
      if (line.text.trim() !== "" && line.text.trim().split(/\s+/).every((w) => words.has(bare(w)))) mine.push(line);
    const faults = [];
    if (mine.length < 2) faults.push(`${mine.length} lines`);
    if (new Set(mine.map((line) => line.paragraph_id)).size > 1) faults.push("lines of other paragraphs");
    // A character the face lacks is set from a fallback face; those runs are not the style'"'"'s.
    const fallback = (run) => !run.font_family.startsWith(family) && /^(Noto Serif Hebrew|David Libre)/.test(run.font_family);
    for (const line of mine) {
      const runs = (line.visual_runs ?? []).filter((run) => !fallback(run));
      if (runs.length === 0) faults.push("a line with no run of the style");
      for (const run of runs) {
      if (!run.font_family.startsWith(family)) faults.push(`family ${run.font_family}`);
      if (run.font_weight !== Number(weight)) faults.push(`weight ${run.font_weight}`);
      if (Math.abs(run.font_size_pt - Number(size)) > 0.01) faults.push(`size ${run.font_size_pt}`);
      }
    }
    for (let i = 1; i < mine.length; i++) {
      const step = mine[i].baseline_y - mine[i - 1].baseline_y;
      if (Math.abs(step - Number(leading)) > 0.02) faults.push(`leading ${step.toFixed(2)}`);
    }
    // The style list shows what the page set.
    // (A Talmud book lists an import'"'"'s first heading as its own chapter heading.)
    const list = JSON.parse(process.env.LISTED);
    const row = list.find((entry) => entry.id === style) ?? (style === "heading-1" ? list.find((entry) => entry.id === "style-gemara-heading") : undefined);
    const shown = row && [row.fontFamily, row.fontWeight, row.fontSizePt, row.lineHeightPt].join(" ");
    if (shown !== [family, weight, size, leading].join(" ")) faults.push(`the style list shows ${shown}`);
    console.log(faults.length === 0 ? "ok" : [...new Set(faults)].join(", "));' "$template" "$style" "$family" "$weight" "$size" "$leading")
  [ "$verdict" = ok ] || problem "$template $flow $style: $verdict"
done <<<"$cases"

# The style list offers no Talmud style in a prose book, and the Talmud page's chapter heading in a Talmud book.
ids=$(echo '{"title":"t","templateType":"prose","flows":{"gemara":[]}}' | ui style-list | "$node" -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).map((e) => e.name).join(","))')
case "$ids" in *גמרא*|*רש*|*תוספות*) problem "prose style list: $ids" ;; esac
ids=$(echo '{"title":"t","templateType":"gemara","flows":{"gemara":[]}}' | ui style-list | "$node" -e 'console.log(JSON.parse(require("fs").readFileSync(0, "utf8")).map((e) => e.id).join(","))')
[ "$ids" = "style-gemara-heading,style-gemara-main,style-rashi-body,style-tosafot-body,style-dibur-hamatchil,style-footnotes" ] || problem "gemara style list: $ids"
exit $fail

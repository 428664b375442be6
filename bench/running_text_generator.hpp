/*
 * Builds a whole document in memory from a paragraph count and a seed, for benchmarks that need a
 * long book without a file. The Writer cuts the verses into words once, then makes each paragraph
 * by adding sentences until a randomly drawn length is reached. All the random choices come from
 * one generator in sequence, so adding, dropping or reordering a draw changes all the text after
 * it. Ids come from a separate counter and don't depend on the text.
 */
#pragma once
// A generated book in the shape of the peers' benchmark document: one section
// of running text in paragraphs of 30 to 200 words (most 50 to 120), built of
// sentences that mix a small stock of pointed words, cantillated verses and
// unpointed words of two to nine letters, every paragraph in the default
// body style on an A4 page. Deterministic for a given seed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/base/utf8.hpp"
#include "vmr/core/document.hpp"
#include "xorshift_rng.hpp"

namespace vmr::bench {

namespace running_text {

// Genesis 1:1-8 with points and cantillation; a sentence copies a verse from
// some word on.
inline constexpr std::string_view kVerses[] = {
    "בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים אֵ֥ת הַשָּׁמַ֖יִם וְאֵ֥ת הָאָֽרֶץ",
    "וְהָאָ֗רֶץ הָיְתָ֥ה תֹ֙הוּ֙ וָבֹ֔הוּ וְחֹ֖שֶׁךְ עַל־פְּנֵ֣י תְה֑וֹם וְר֣וּחַ אֱלֹהִ֔ים מְרַחֶ֖פֶת עַל־פְּנֵ֥י הַמָּֽיִם",
    "וַיֹּ֥אמֶר אֱלֹהִ֖ים יְהִ֣י א֑וֹר וַֽיְהִי־אֽוֹר",
    "וַיַּ֧רְא אֱלֹהִ֛ים אֶת־הָא֖וֹר כִּי־ט֑וֹב וַיַּבְדֵּ֣ל אֱלֹהִ֔ים בֵּ֥ין הָא֖וֹר וּבֵ֥ין הַחֹֽשֶׁךְ",
    "וַיִּקְרָ֨א אֱלֹהִ֤ים ׀ לָאוֹר֙ י֔וֹם וְלַחֹ֖שֶׁךְ קָ֣רָא לָ֑יְלָה וַֽיְהִי־עֶ֥רֶב וַֽיְהִי־בֹ֖קֶר י֥וֹם אֶחָֽד",
    "וַיֹּ֣אמֶר אֱלֹהִ֔ים יְהִ֥י רָקִ֖יעַ בְּת֣וֹךְ הַמָּ֑יִם וִיהִ֣י מַבְדִּ֔יל בֵּ֥ין מַ֖יִם לָמָֽיִם",
    "וַיַּ֣עַשׂ אֱלֹהִים֮ אֶת־הָרָקִיעַ֒ וַיַּבְדֵּ֗ל בֵּ֤ין הַמַּ֙יִם֙ אֲשֶׁר֙ מִתַּ֣חַת לָרָקִ֔יעַ וּבֵ֣ין הַמַּ֔יִם אֲשֶׁ֖ר מֵעַ֣ל לָרָקִ֑יעַ וַֽיְהִי־כֵֽן",
    "וַיִּקְרָ֧א אֱלֹהִ֛ים לָֽרָקִ֖יעַ שָׁמָ֑יִם וַֽיְהִי־עֶ֥רֶב וַֽיְהִי־בֹ֖קֶר י֥וֹם שֵׁנִֽי",
};

// Mishnah Berakhot 1:1, Avot 1:1-3, 1:14, 2:16, Psalm 23:1-4 and common
// words of rabbinic prose, pointed.
inline constexpr std::string_view kPointed[] = {
    "מֵאֵימָתַי", "קוֹרִין",   "אֶת",      "שְׁמַע",     "בְּעַרְבִית",  "מִשָּׁעָה",     "שֶׁהַכֹּהֲנִים", "נִכְנָסִים",
    "לֶאֱכוֹל",  "בִּתְרוּמָתָן", "עַד",      "סוֹף",     "הָאַשְׁמוּרָה", "הָרִאשׁוֹנָה",  "דִּבְרֵי",    "רַבִּי",
    "אֱלִיעֶזֶר", "וַחֲכָמִים",  "אוֹמְרִים",  "עַד",      "חֲצוֹת",    "רַבָּן",      "גַּמְלִיאֵל",  "אוֹמֵר",
    "עַד",     "שֶׁיַּעֲלֶה",   "עַמּוּד",    "הַשָּׁחַר",    "מֹשֶׁה",     "קִבֵּל",      "תּוֹרָה",    "מִסִּינַי",
    "וּמְסָרָהּ",  "לִיהוֹשֻׁעַ",  "וִיהוֹשֻׁעַ",  "לִזְקֵנִים",  "וּזְקֵנִים",  "לִנְבִיאִים",  "וּנְבִיאִים", "מְסָרוּהָ",
    "לְאַנְשֵׁי",  "כְנֶסֶת",    "הַגְּדוֹלָה",  "הֵם",      "אָמְרוּ",    "שְׁלֹשָׁה",     "דְבָרִים",   "הֱווּ",
    "מְתוּנִים", "בַּדִּין",    "וְהַעֲמִידוּ", "תַלְמִידִים", "הַרְבֵּה",    "וַעֲשׂוּ",     "סְיָג",     "לַתּוֹרָה",
    "שִׁמְעוֹן",  "הַצַּדִּיק",   "הָיָה",     "מִשְּׁיָרֵי",   "כְנֶסֶת",    "הַגְּדוֹלָה",   "הוּא",     "הָיָה",
    "אוֹמֵר",   "עַל",      "שְׁלֹשָׁה",    "דְבָרִים",   "הָעוֹלָם",   "עוֹמֵד",     "עַל",      "הַתּוֹרָה",
    "וְעַל",    "הָעֲבוֹדָה",  "וְעַל",     "גְּמִילוּת",  "חֲסָדִים",   "אַנְטִיגְנוֹס", "אִישׁ",     "סוֹכוֹ",
    "קִבֵּל",    "מִשִּׁמְעוֹן",  "הַצַּדִּיק",   "אַל",      "תִּהְיוּ",    "כַעֲבָדִים",   "הַמְשַׁמְּשִׁין", "אֶת",
    "הָרַב",    "עַל",      "מְנָת",     "לְקַבֵּל",    "פְּרָס",     "אֶלָּא",      "הֱווּ",     "כַעֲבָדִים",
    "שֶׁלֹּא",    "עַל",      "מְנָת",     "לְקַבֵּל",    "פְּרָס",     "וִיהִי",     "מוֹרָא",    "שָׁמַיִם",
    "עֲלֵיכֶם",  "אִם",      "אֵין",     "אֲנִי",     "לִי",      "מִי",       "לִי",      "וּכְשֶׁאֲנִי",
    "לְעַצְמִי",  "מָה",      "אֲנִי",     "וְאִם",     "לֹא",      "עַכְשָׁיו",    "אֵימָתָי",   "לֹא",
    "עָלֶיךָ",   "הַמְּלָאכָה",  "לִגְמֹר",    "וְלֹא",     "אַתָּה",     "בֶן",       "חוֹרִין",   "לִבָּטֵל",
    "מִמֶּנָּה",   "מִזְמוֹר",   "לְדָוִד",    "לֹא",      "אֶחְסָר",    "בִּנְאוֹת",    "דֶּשֶׁא",     "יַרְבִּיצֵנִי",
    "עַל",     "מֵי",      "מְנֻחוֹת",   "יְנַהֲלֵנִי",  "נַפְשִׁי",    "יְשׁוֹבֵב",    "יַנְחֵנִי",   "בְמַעְגְּלֵי",
    "צֶדֶק",    "לְמַעַן",    "שְׁמוֹ",     "גַּם",      "כִּי",      "אֵלֵךְ",      "בְּגֵיא",    "צַלְמָוֶת",
    "לֹא",     "אִירָא",    "רָע",      "כִּי",      "אַתָּה",     "עִמָּדִי",     "שִׁבְטְךָ",    "וּמִשְׁעַנְתֶּךָ",
    "הֵמָּה",    "יְנַחֲמֻנִי",  "אָמַר",     "רַבִּי",     "יוֹחָנָן",   "תָּנוּ",      "רַבָּנַן",    "שֶׁנֶּאֱמַר",
    "מִכָּאן",   "אָמְרוּ",    "חֲכָמִים",   "תַּלְמוּד",   "לוֹמַר",    "דָּבָר",      "אַחֵר",     "כְּדִכְתִיב",
    "הַקָּדוֹשׁ",  "בָּרוּךְ",    "הוּא",     "וְהָיָה",    "כִּי",      "יֵשׁ",       "לוֹ",      "מָקוֹם",
    "אֵין",    "זֶה",      "אֶלָּא",     "בְּשָׁעָה",    "שֶׁהוּא",    "יוֹשֵׁב",     "בְּבֵיתוֹ",   "וּבְלֶכְתּוֹ",
    "בַדֶּרֶךְ",   "וּבְשָׁכְבּוֹ",  "וּבְקוּמוֹ",  "וְכָל",     "מִי",      "שֶׁעוֹסֵק",    "בַּתּוֹרָה",   "לִשְׁמָהּ",
    "זוֹכֶה",   "לִדְבָרִים",  "הַרְבֵּה",
};

using bench::Rng;

// Splits at spaces and skips empty pieces, so "a  b" with two spaces gives "a" and "b". The
// results are views into the given text, which has to outlive them; the verses here are constants
// and do. After the last word, at passes the end of the text and the loop stops.
inline std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? text.size() : space;
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// Keeps the random state between calls, so successive paragraphs differ, and the n-th one depends
// on the seed and on the number of calls before it.
class Writer {
 public:
  explicit Writer(std::uint64_t seed) : rng_(seed) {
    for (std::string_view verse : kVerses) verses_.push_back(words_of(verse));
    for (const auto& verse : verses_) {
      for (std::string_view w : verse) {
        // A paseq stands between spaces in one of the verses and so comes out of words_of as a
        // word. It is left out here because mixed_word would otherwise place the bare mark as a
        // word of its own.
        if (w != "\u05C0") cantillated_.push_back(w);
      }
    }
  }

  std::string paragraph() {
    // Triangular over 30..200 with its mode at 70.
    const double u = rng_.unit();
    // The share of the distribution that lies below the mode: 40 / 170, about 0.235.
    const double c = (70.0 - 30.0) / (200.0 - 30.0);
    // Inverts the cumulative distribution, one branch for each side of the mode. Both give 70 at u
    // = c, so there is no jump; u = 0 gives 30, and u = 0.5 gives 200 - sqrt(11050), about 94.9.
    const double t =
        u < c ? 30.0 + std::sqrt(u * 170.0 * 40.0) : 200.0 - std::sqrt((1 - u) * 170.0 * 130.0);
    // The cast truncates, so adding a half first rounds to the nearest count: 94.9 becomes 95.
    const std::size_t target = static_cast<std::size_t>(t + 0.5);
    std::vector<std::string> words;
    while (words.size() < target) sentence(words);
    // Sentences are added whole and can overshoot the target, so the surplus is cut off to give
    // exactly the drawn number of words.
    words.resize(target);
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) out += ' ';
      out += words[i];
    }
    out += '.';
    return out;
  }

 private:
  // Appends one sentence to words, with its closing mark attached to the last word: the tail of a
  // verse in 18 of 100 cases, otherwise 5 to 18 mixed words.
  void sentence(std::vector<std::string>& words) {
    if (rng_.unit() < 0.18) {
      const auto& verse = verses_[rng_.below(verses_.size())];
      // Leaves at least four entries from the start on: a verse of seven words starts at 0 to 3.
      // If the start falls on a paseq, the next line moves on to the word after it, so the
      // sentence doesn't open with the mark.
      std::size_t start = rng_.below(verse.size() > 3 ? verse.size() - 3 : 1);
      while (verse[start] == "\u05C0") ++start;
      for (std::size_t i = start; i < verse.size(); ++i) words.emplace_back(verse[i]);
      // The verses are stored without their sof pasuq, so it is added here.
      words.back() += "\u05C3";
      return;
    }
    const std::size_t n = 5 + rng_.below(14);
    for (std::size_t i = 0; i < n; ++i) {
      std::string w = mixed_word();
      // The last word gets no comma because the full stop follows it. No number is drawn for it
      // either, as the first condition ends the test.
      if (i + 1 < n && rng_.unit() < 0.09) w += ',';
      words.push_back(std::move(w));
    }
    words.back() += '.';
  }

  std::string mixed_word() {
    const double r = rng_.unit();
    // One draw picks the kind of word: 62% pointed, 8% cantillated, 30% unpointed. Words listed
    // more than once in kPointed come up proportionally more often.
    if (r < 0.62) return std::string(kPointed[rng_.below(std::size(kPointed))]);
    if (r < 0.70) return std::string(cantillated_[rng_.below(cantillated_.size())]);
    return plain_word();
  }

  // An unpointed word, its length weighted as dictionary forms run.
  std::string plain_word() {
    // The weights add up to 100, the range of the draw below. Keep the two equal: with a smaller
    // sum the loop could run off the end and give ten letters.
    static constexpr int kWeights[] = {6, 16, 24, 24, 16, 9, 4, 1};  // 2..9 letters
    std::size_t pick = rng_.below(100);
    int letters = 2;
    // Takes each weight off the draw until the rest falls within one. A draw of 30 leaves 24 after
    // the first weight and 8 after the second, which is below 24, so the word has four letters.
    for (int w : kWeights) {
      if (pick < static_cast<std::size_t>(w)) break;
      pick -= static_cast<std::size_t>(w);
      ++letters;
    }
    std::string out;
    // The 27 code points from U+05D0 include the final forms, which can therefore appear anywhere
    // in a word.
    for (int i = 0; i < letters; ++i)
      utf8::append(out, 0x05D0 + static_cast<char32_t>(rng_.below(27)));
    return out;
  }

  Rng rng_;
  std::vector<std::vector<std::string_view>> verses_;
  std::vector<std::string_view> cantillated_;
};

}  // namespace running_text

inline core::DocumentRoot generate_running_text_book(std::size_t paragraphs,
                                                     std::uint64_t seed = 20261221) {
  using namespace vmr::core;
  running_text::Writer writer(seed);
  std::uint64_t next_id = 1;
  // The first half is fixed and the second counts up, so ids are unique within the book and the
  // same on each run: the document takes 1, the section 2 and the paragraphs 3 onwards.
  auto make_id = [&] { return Ulid{0x0190000000000000ull, next_id++}; };

  DocumentRoot doc;
  doc.id = make_id();
  nlohmann::json settings = nlohmann::json::object();
  // The page size is in millimetres but the margins are in points: 56.69 pt is 20 mm, 70.87 pt is
  // 25 mm and 85.04 pt is 30 mm.
  settings["pageWidthMm"] = 210;
  settings["pageHeightMm"] = 297;
  settings["marginTopPt"] = 70.87;
  settings["marginBottomPt"] = 56.69;
  settings["marginInsidePt"] = 85.04;
  settings["marginOutsidePt"] = 56.69;
  doc.metadata = DocumentMetadata{"ברכות", "ספר", Direction::Rtl, "he", "1.0", settings};
  CharacterStyle acronym;
  acronym.id = "char-acronym";
  acronym.name = "ראשי תיבות";
  doc.character_styles = {acronym};

  SectionNode section;
  section.id = make_id();
  section.name = "פרק ראשון";
  section.page_style = "default";
  section.page_break_mode = PageBreakMode::OddPage;
  section.column_count = 1;
  section.column_gutter_pt = 12.5f;
  Flow main{"main", FlowType::Main, {}, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < paragraphs; ++i) {
    ParagraphNode p;
    p.id = make_id();
    // Starting at 100000 keeps the number at six digits, so the keys sort as text in paragraph
    // order for up to 900,000 paragraphs.
    p.index = OrderKey{"a" + std::to_string(100000 + i)};
    p.style_id = "default-body";
    p.text = writer.paragraph();
    main.paragraphs.push_back(std::move(p));
  }
  // The flow is moved into the section and the section into the document, so each must be complete
  // before its move.
  section.flows.push_back(std::move(main));
  doc.sections.push_back(std::move(section));
  return doc;
}

}  // namespace vmr::bench

/*
 * Builds a small Hebrew document in memory, with one section and one main flow, filled with as
 * many paragraphs as the caller asks for. Paragraph texts repeat from a fixed list, while ids are
 * new on each call, so two results are never identical.
 */
#include "vmr/engine/sample_document.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/front_end_document.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::engine {
namespace {

// Stored with vowel points as typed; each text is normalised when it is put into a paragraph.
constexpr std::array<std::string_view, 5> kSampleTexts = {
    "מֵאֵימָתַי קוֹרִין אֶת שְׁמַע בְּעַרְבִית? מִשָּׁעָה שֶׁהַכֹּהֲנִים נִכְנָסִים לֶאֱכֹל בִּתְרוּמָתָן, עַד "
    "סוֹף הָאַשְׁמוּרָה הָרִאשׁוֹנָה, דִּבְרֵי רַבִּי אֱלִיעֶזֶר. וַחֲכָמִים אוֹמְרִים: עַד חֲצוֹת. רַבָּן "
    "גַּמְלִיאֵל אוֹמֵר: עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר.",
    "מַעֲשֶׂה שֶׁבָּאוּ בָנָיו מִבֵּית הַמִּשְׁתֶּה, אָמְרוּ לוֹ: לֹא קָרִינוּ אֶת שְׁמַע! אָמַר לָהֶם: אִם "
    "לֹא עָלָה עַמּוּד הַשַּׁחַר, חַיָּיבִין אַתֶּם לִקְרוֹת.",
    "וְלֹא זוֹ בִּלְבַד, אֶלָּא כָּל מַה שֶּׁאָמְרוּ חֲכָמִים עַד חֲצוֹת, מִצְוָתָן עַד שֶׁיַּעֲלֶה עַמּוּד "
    "הַשַּׁחַר. הֶקְטֵר חֲלָבִים וְאֵבָרִים מִצְוָתָן עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר, וְכָל הַנֶּאֱכָלִים "
    "לְיוֹם אֶחָד מִצְוָתָן עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר.",
    "אִם כֵּן, לָמָּה אָמְרוּ חֲכָמִים עַד חֲצוֹת? כְּדֵי לְהַרְחִיק אֶת הָאָדָם מִן הָעֲבֵרָה, שֶׁלֹּא "
    "יֹאמַר אָדָם: יֵשׁ לִי עוֹד זְמַן, וְנִמְצָא יָשֵׁן וְעוֹבֵר עַל דִּבְרֵי תוֹרָה.",
    "תַּנָּא הֵיכָא קָאֵי דְּקָתָנֵי מֵאֵימָתַי? וְתוּ, מַאי שְׁנָא דְּתָנֵי בְּעַרְבִית בְּרֵישָׁא, לִתְנֵי "
    "דְּשַׁחֲרִית בְּרֵישָׁא? תַּנָּא אַקְּרָא קָאֵי, דִּכְתִיב: בְּשָׁכְבְּךָ וּבְקוּמֶךָ.",
};

}  // namespace

// A count of zero is valid and gives a section whose main flow is empty.
SharedDocument build_sample_document(std::size_t paragraph_count) {
  core::DocumentRoot document;
  document.id = core::new_ulid();
  document.metadata = core::default_document_metadata();
  document.metadata.title = "תלמוד בבלי - מסכת ברכות";
  document.paragraph_styles.push_back(core::default_body_style());

  core::SectionNode section;
  section.id = core::new_ulid();
  section.name = "שער ראשון";
  section.page_style = "chapter-first";
  core::Flow main_flow;
  main_flow.id = "main";
  main_flow.flow_type = core::FlowType::Main;
  section.flows.push_back(std::move(main_flow));
  // Turns the pointer from primary_flow into an index, which requires that it points into
  // section.flows.
  const std::size_t flow_index =
      static_cast<std::size_t>(core::primary_flow(section) - section.flows.data());
  // This reference holds only while section.flows does not grow and section is not moved, so the
  // section joins the document after the loop.
  core::Flow& flow = section.flows[flow_index];

  core::OrderKey previous = "m";
  flow.paragraphs.reserve(paragraph_count);
  for (std::size_t i = 0; i < paragraph_count; ++i) {
    // Each key is made to sort after the one before it, so ordering by index gives the order of
    // creation.
    auto key = core::order_key_between(previous, std::nullopt);
    if (!key) {
      // The keys only grow past "m" with no upper bound, so this is a fault of the program.
      std::fprintf(stderr, "sample document: %s\n", key.error().display().c_str());
      std::abort();
    }
    core::ParagraphNode paragraph;
    paragraph.index = *key;
    // The paragraph has copied the key by now, so it can be moved on as the lower bound for the
    // next one.
    previous = std::move(*key);
    paragraph.style_id = "normal";
    // The texts wrap around: paragraph 6 takes 6 % 5 = 1, the second text.
    paragraph.text = core::normalize_hebrew_text(kSampleTexts[i % kSampleTexts.size()]);
    paragraph.id = core::new_ulid();
    flow.paragraphs.push_back(std::move(paragraph));
  }
  document.sections.push_back(std::move(section));
  return new_shared_document(std::move(document));
}

}  // namespace vmr::engine

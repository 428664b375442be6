/*
 * Turns the text of a failed connection into its likely cause and an explanation for the user.
 * diagnose_network_error tries the words of kRules against the text, and the kind of the first
 * rule that matches picks its row of kTexts. send_error_text builds on that and replaces the
 * client's text only when filtering is the likely cause. The views in a diagnosis point into
 * constant tables, so they outlive the text that was diagnosed.
 */
#include "network_diagnosis.hpp"

#include <array>

#include "version.hpp"

namespace vmr::app::updates {

namespace {

struct KindTexts {
  NetworkErrorKind kind;
  std::string_view title, message, hint;
};

constexpr std::array<KindTexts, 5> kTexts{{
    {NetworkErrorKind::kNetFree, "נטפרי (NetFree)",
     "זוהתה חסימה או אי-התאמת תעודת אבטחה של סינון נטפרי בבדיקת עדכונים.",
     "ודאו שתעודת האבטחה של נטפרי מותקנת כראוי במחשב (תוכנת התקנת תעודות של נטפרי), או הורידו "
     "את העדכון ישירות מהדפדפן."},
    {NetworkErrorKind::kRimon, "אינטרנט רימון",
     "זוהתה אי-התאמת תעודת אבטחה של אינטרנט רימון בבדיקת עדכונים.",
     "ודאו שתעודת האבטחה של רימון מותקנת במחשב, או גשו להורדה ידנית מדף השחרורים ב-GitHub."},
    {NetworkErrorKind::kEtrog, "אינטרנט אתרוג",
     "זוהתה אי-התאמת תעודת אבטחה של אינטרנט אתרוג בבדיקת עדכונים.",
     "ודאו שתעודת האבטחה של אתרוג מותקנת במחשב, או הורידו את העדכון דרך הדפדפן."},
    // On Linux the store the filter's root must join is the system's
    // (ca-certificates), not Windows'.
    {NetworkErrorKind::kGenericProxy, "סינון אינטרנט / שרת פרוקסי מאובטח",
     "שגיאת אבטחת תעודת SSL מול שרת העדכונים (סינון אתרים פעיל / תעודה מקומית).",
     "בדקו שתעודת השורש של ספק הסינון מותקנת במאגר התעודות של המערכת, או הורידו עדכון "
     "אופליין."},
    {NetworkErrorKind::kUnknown, "שגיאת רשת",
     "בדיקת העדכונים נכשלה עקב בעיית תקשורת או היעדר חיבור לאינטרנט.",
     "בדקו את החיבור לאינטרנט או השתמשו בעדכון אופליין מכונן USB."},
}};

// The first rule that holds decides, in this order.
struct Rule {
  NetworkErrorKind kind;
  std::array<std::string_view, 6> lower_words;  // looked for in the lower-cased text
  std::string_view hebrew;                      // looked for in the text as given
};

// Provider names stand before the general certificate words because a provider's error usually
// holds both. "SSL certificate problem: NetFree" contains "netfree" and "ssl", and the order makes
// it kNetFree rather than kGenericProxy. Unused slots of the six stay empty views.
constexpr std::array<Rule, 4> kRules{{
    {NetworkErrorKind::kNetFree, {"netfree"}, "נטפרי"},
    {NetworkErrorKind::kRimon, {"rimon"}, "רימון"},
    {NetworkErrorKind::kEtrog, {"etrog"}, "אתרוג"},
    {NetworkErrorKind::kGenericProxy,
     {"certificate", "ssl", "tls", "schannel", "self signed", "authority"},
     ""},
}};

// A kind without a row falls back to the kUnknown row. That row must stay in kTexts, or this call
// would recurse without end.
NetworkErrorDiagnosis of_kind(NetworkErrorKind kind) {
  for (const KindTexts& t : kTexts)
    if (t.kind == kind)
      return {kind, t.title, t.message, t.hint, kind != NetworkErrorKind::kUnknown};
  return of_kind(NetworkErrorKind::kUnknown);
}

}  // namespace

NetworkErrorDiagnosis diagnose_network_error(std::string_view error_text) {
  const std::string lower = ascii_lower(error_text);
  for (const Rule& rule : kRules) {
    // An empty view is found at position 0 of every text, so both searches skip empty words.
    // Without that the first rule would claim every error.
    bool found = !rule.hebrew.empty() && error_text.find(rule.hebrew) != std::string_view::npos;
    for (const std::string_view word : rule.lower_words)
      found = found || (!word.empty() && lower.find(word) != std::string::npos);
    if (found) return of_kind(rule.kind);
  }
  return of_kind(NetworkErrorKind::kUnknown);
}

std::string send_error_text(std::string_view client_error) {
  const NetworkErrorDiagnosis d = diagnose_network_error(client_error);
  if (!d.is_filtering_problem) return std::string(client_error);
  return std::string(d.message) + " " + std::string(d.hint);
}

}  // namespace vmr::app::updates

/*
 * Checks how the text of a network error is turned into a kind with Hebrew title, message and
 * hint, and what send_error_text() makes of the same text. The first test compares complete
 * results; the second covers the order of the rules and the spellings they accept. Matching looks
 * for words inside the error, so a reworded transport message can change the kind.
 */
#include <gtest/gtest.h>

#include "network_diagnosis.hpp"

namespace vmr::app::updates {
namespace {

using Kind = NetworkErrorKind;

TEST(Diagnosis, EachKindWithItsTexts) {
  // The error column mixes English, Hebrew and capitals, because a filter's name must be found in
  // any of these forms.
  struct Case {
    const char* error;
    Kind kind;
    const char *title, *message, *hint;
  } cases[] = {
      {"blocked by NetFree", Kind::kNetFree, "נטפרי (NetFree)",
       "זוהתה חסימה או אי-התאמת תעודת אבטחה של סינון נטפרי בבדיקת עדכונים.",
       "ודאו שתעודת האבטחה של נטפרי מותקנת כראוי במחשב (תוכנת התקנת תעודות של נטפרי), או "
       "הורידו את העדכון ישירות מהדפדפן."},
      {"חסום על ידי רימון", Kind::kRimon, "אינטרנט רימון",
       "זוהתה אי-התאמת תעודת אבטחה של אינטרנט רימון בבדיקת עדכונים.",
       "ודאו שתעודת האבטחה של רימון מותקנת במחשב, או גשו להורדה ידנית מדף השחרורים ב-GitHub."},
      {"ETROG proxy", Kind::kEtrog, "אינטרנט אתרוג",
       "זוהתה אי-התאמת תעודת אבטחה של אינטרנט אתרוג בבדיקת עדכונים.",
       "ודאו שתעודת האבטחה של אתרוג מותקנת במחשב, או הורידו את העדכון דרך הדפדפן."},
      {"SSL certificate problem: self-signed certificate", Kind::kGenericProxy,
       "סינון אינטרנט / שרת פרוקסי מאובטח",
       "שגיאת אבטחת תעודת SSL מול שרת העדכונים (סינון אתרים פעיל / תעודה מקומית).",
       "בדקו שתעודת השורש של ספק הסינון מותקנת במאגר התעודות של המערכת, או הורידו עדכון "
       "אופליין."},
      {"Could not resolve host: api.example", Kind::kUnknown, "שגיאת רשת",
       "בדיקת העדכונים נכשלה עקב בעיית תקשורת או היעדר חיבור לאינטרנט.",
       "בדקו את החיבור לאינטרנט או השתמשו בעדכון אופליין מכונן USB."},
  };
  for (const Case& c : cases) {
    const auto d = diagnose_network_error(c.error);
    EXPECT_EQ(d.kind, c.kind) << c.error;
    EXPECT_EQ(d.title, c.title) << c.error;
    EXPECT_EQ(d.message, c.message) << c.error;
    EXPECT_EQ(d.hint, c.hint) << c.error;
    // Every kind but kUnknown counts as filtering, the generic certificate case included.
    EXPECT_EQ(d.is_filtering_problem, c.kind != Kind::kUnknown) << c.error;
    // An unknown error is passed on unchanged so its detail isn't lost; a recognised one is
    // replaced by message and hint with one space between them.
    const std::string expected = c.kind == Kind::kUnknown
                                     ? std::string(c.error)
                                     : std::string(c.message) + " " + c.hint;
    EXPECT_EQ(send_error_text(c.error), expected) << c.error;
  }
}

TEST(Diagnosis, FirstRuleDecides) {
  // Several rules can match one text, and the earlier one decides: a filter's name beats the
  // general word "certificate", and "rimon" beats "etrog". The spellings of "schannel" show that
  // case is ignored. A timeout or an empty text matches no rule and falls through to kUnknown.
  struct Case {
    const char* error;
    Kind kind;
  } cases[] = {
      {"NetFree certificate mismatch", Kind::kNetFree},  // NetFree wins over certificate
      {"rimon and etrog", Kind::kRimon},
      {"SCHANNEL: failed", Kind::kGenericProxy},
      {"schannel", Kind::kGenericProxy},
      {"sChAnNeL", Kind::kGenericProxy},
      {"SSL certificate problem: unable to get local issuer certificate", Kind::kGenericProxy},
      {"TLS connect error", Kind::kGenericProxy},
      {"self signed", Kind::kGenericProxy},
      {"unknown Authority", Kind::kGenericProxy},
      {"Operation timed out after 200 milliseconds with 0 bytes received", Kind::kUnknown},
      {"", Kind::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(diagnose_network_error(c.error).kind, c.kind) << c.error;
}

}  // namespace
}  // namespace vmr::app::updates

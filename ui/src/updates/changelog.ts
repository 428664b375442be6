// The release notes the page carries: one entry per shipped version, newest
// last in this file (the state manager sorts them). The newest version is the
// program's own version, which the host reports too.
export interface LocalizedText {
  he: string;
  en: string;
}

export type ChangeCategory = "features" | "typography" | "improvements" | "fixes" | "performance";
export type Importance = "major" | "minor" | "patch";

export interface ChangelogChange {
  category: string;
  text: LocalizedText;
  tag?: LocalizedText;
}

export interface ChangelogHighlight {
  id: string;
  icon?: string;
  title: LocalizedText;
  description: LocalizedText;
  badge?: LocalizedText;
}

export interface ChangelogEntry {
  version: string;
  releaseDate: string;
  importance: Importance | string;
  title: LocalizedText;
  summary: LocalizedText;
  changes: ChangelogChange[];
  highlights: ChangelogHighlight[];
  badge?: LocalizedText;
}

const tx = (he: string, en: string): LocalizedText => ({ he, en });
const change = (category: ChangeCategory, he: string, en: string): ChangelogChange => ({ category, text: tx(he, en) });
const highlight = (id: string, icon: string, title: LocalizedText, description: LocalizedText): ChangelogHighlight => ({ id, icon, title, description });

export const CHANGELOG: readonly ChangelogEntry[] = [
  {
    version: "0.29.0",
    releaseDate: "2026-01-12",
    importance: "major",
    title: tx("תזרימי טקסט מקבילים", "Parallel text flows"),
    summary: tx("עמוד אחד יכול לשאת כמה תזרימים שזורמים זה לצד זה, עם פירוש סביב טקסט מרכזי.", "One page can carry several flows side by side, with commentary around a main text."),
    changes: [
      change("features", "תזרימים מקבילים בעמוד אחד", "Parallel flows on one page"),
      change("typography", "יישור שורות הפירוש לגובה השורה הראשית", "Commentary lines align to the main line height"),
      change("improvements", "בחירת תזרים מהסרגל הצדדי", "Choose a flow from the side bar"),
    ],
    highlights: [
      highlight("flows", "flows", tx("תזרימים מקבילים", "Parallel flows"), tx("טקסט מרכזי ופירושים סביבו באותו עמוד.", "A main text and its commentaries on the same page.")),
      highlight("layers", "layers", tx("שכבות עמוד", "Page layers"), tx("כל תזרים בשכבה משלו, שאפשר להסתיר.", "Each flow on its own layer, which can be hidden.")),
    ],
  },
  {
    version: "0.29.1",
    releaseDate: "2026-01-26",
    importance: "patch",
    title: tx("תיקוני יציבות", "Stability fixes"),
    summary: tx("תיקונים קטנים בשמירה ובפתיחה של מסמכים.", "Small fixes to saving and opening documents."),
    changes: [
      change("fixes", "שמירה של מסמך ששמו כולל רווחים", "Saving a document whose name holds spaces"),
      change("fixes", "פתיחה חוזרת של המסמך האחרון", "Reopening the last document"),
    ],
    highlights: [],
  },
  {
    version: "0.30.0",
    releaseDate: "2026-02-16",
    importance: "minor",
    title: tx("ייבוא מסמכי טקסט", "Text document import"),
    summary: tx("ייבוא קובצי טקסט ו-Markdown לתזרים הראשי.", "Import text and Markdown files into the main flow."),
    changes: [
      change("features", "ייבוא Markdown עם כותרות ורשימות", "Markdown import with headings and lists"),
      change("improvements", "זיהוי קידוד של קובצי טקסט", "Encoding detection for text files"),
    ],
    highlights: [],
  },
  {
    version: "0.30.1",
    releaseDate: "2026-02-23",
    importance: "patch",
    title: tx("תיקוני ייבוא", "Import fixes"),
    summary: tx("שורות ריקות בייבוא נשמרות כמעברי פסקה.", "Blank lines in an import are kept as paragraph breaks."),
    changes: [change("fixes", "מעברי פסקה בייבוא טקסט", "Paragraph breaks in text import")],
    highlights: [],
  },
  {
    version: "0.31.0",
    releaseDate: "2026-03-23",
    importance: "major",
    title: tx("ייצוא PDF לדפוס", "Print-ready PDF export"),
    summary: tx("ייצוא PDF עם גופנים מוטמעים, שחור נקי ובדיקה לפני ייצוא.", "PDF export with embedded fonts, pure black text and a pre-export check."),
    changes: [
      change("features", "ייצוא PDF לדפוס", "Print-ready PDF export"),
      change("typography", "הטמעת תת-קבוצות של גופנים", "Embedding of font subsets"),
      change("improvements", "בדיקה לפני ייצוא: גופנים, טקסט עודף ושחור נקי", "Pre-export check: fonts, overset text and pure black"),
    ],
    highlights: [
      highlight("export", "file", tx("PDF לדפוס", "PDF for print"), tx("קובץ מוכן לבית הדפוס, עם גופנים מוטמעים.", "A file ready for the printer, with embedded fonts.")),
      highlight("check", "check", tx("בדיקה לפני ייצוא", "Pre-export check"), tx("אזהרות על גופנים חסרים וטקסט עודף לפני השמירה.", "Warnings about missing fonts and overset text before saving.")),
    ],
  },
  {
    version: "0.32.0",
    releaseDate: "2026-04-20",
    importance: "minor",
    title: tx("ניקוד וטעמים", "Vowel points and cantillation"),
    summary: tx("כלים להסרת ניקוד וטעמים ולהמרת מספרים לגימטריה.", "Tools to strip vowel points and cantillation and to write numbers as Hebrew numerals."),
    changes: [
      change("typography", "הסרת ניקוד או טעמים בבחירה", "Strip vowel points or cantillation in a selection"),
      change("features", "מספרים בגימטריה", "Numbers as Hebrew numerals"),
    ],
    highlights: [],
  },
  {
    version: "0.32.1",
    releaseDate: "2026-04-27",
    importance: "patch",
    title: tx("תיקוני עורך", "Editor fixes"),
    summary: tx("תיקון הסמן בקצה שורה מימין לשמאל.", "A fix to the caret at the end of a right-to-left line."),
    changes: [change("fixes", "מיקום הסמן בסוף שורה", "Caret position at the end of a line")],
    highlights: [],
  },
  {
    version: "0.33.0",
    releaseDate: "2026-05-25",
    importance: "major",
    title: tx("תבניות ספרים", "Book templates"),
    summary: tx("תבניות מוכנות לדף גמרא, למקראות גדולות, לספר פרוזה ולעלון.", "Ready templates for a Talmud page, Mikraot Gedolot, a prose book and a bulletin."),
    changes: [
      change("features", "שש תבניות ספרים", "Six book templates"),
      change("improvements", "הערכת מספר העמודים לפני העימוד", "Page count estimate before layout"),
      change("typography", "שוליים מותאמים לכל תבנית", "Margins suited to each template"),
    ],
    highlights: [
      highlight("templates", "templateTalmud", tx("צורת הדף", "The classic page"), tx("טקסט מרכזי עם פירושים סביבו, בתבנית אחת.", "A main text with commentaries around it, in one template.")),
      highlight("estimate", "pages", tx("הערכת עמודים", "Page estimate"), tx("מספר העמודים המשוער מוצג כבר בבחירת התבנית.", "The estimated page count shows while choosing the template.")),
    ],
  },
  {
    version: "0.34.0",
    releaseDate: "2026-06-22",
    importance: "minor",
    title: tx("לוח פקודות", "Command palette"),
    summary: tx("חיפוש מהיר של כל פקודה במקלדת.", "Find any command quickly from the keyboard."),
    changes: [
      change("features", "לוח פקודות עם חיפוש בעברית ובאנגלית", "Command palette with search in Hebrew and English"),
      change("performance", "פתיחה מהירה של מסמכים גדולים", "Faster opening of large documents"),
    ],
    highlights: [],
  },
  {
    version: "0.34.1",
    releaseDate: "2026-06-29",
    importance: "patch",
    title: tx("תיקוני לוח פקודות", "Command palette fixes"),
    summary: tx("קיצורי המקלדת מוצגים נכון בשתי השפות.", "Keyboard shortcuts show correctly in both languages."),
    changes: [change("fixes", "הצגת קיצורי מקלדת", "Display of keyboard shortcuts")],
    highlights: [],
  },
  {
    version: "0.35.0",
    releaseDate: "2026-07-27",
    importance: "major",
    title: tx("ערכות נושא ונגישות", "Themes and accessibility"),
    summary: tx("ערכות צבע כהות, צבע הדגשה, ניגודיות גבוהה והגדלת טקסט הממשק.", "Dark colour themes, an accent colour, high contrast and larger interface text."),
    changes: [
      change("features", "ערכות צבע כהות וצבעי הדגשה", "Dark colour themes and accent colours"),
      change("improvements", "ניגודיות גבוהה והפחתת תנועה", "High contrast and reduced motion"),
      change("typography", "גופן ממשק קריא במיוחד", "An extra-legible interface font"),
    ],
    highlights: [
      highlight("themes", "appearance", tx("ערכות נושא", "Themes"), tx("חמש ערכות כהות ובהירה אחת, עם צבע הדגשה לבחירה.", "Five dark palettes and a light one, with an accent of your choice.")),
      highlight("access", "accessibility", tx("נגישות", "Accessibility"), tx("ניגודיות גבוהה, פוקוס בולט וטקסט גדול יותר.", "High contrast, a prominent focus ring and larger text.")),
    ],
  },
  {
    version: "0.35.2",
    releaseDate: "2026-08-10",
    importance: "minor",
    title: tx("סרגל מבנה", "Structure bar"),
    summary: tx("מיניאטורות עמודים וניווט מהיר בין פרקים.", "Page miniatures and quick navigation between chapters."),
    changes: [
      change("features", "מיניאטורות עמודים בסרגל המבנה", "Page miniatures in the structure bar"),
      change("improvements", "גרירה לסידור כותרות", "Drag to reorder headings"),
    ],
    highlights: [],
  },
  {
    version: "0.36.0",
    releaseDate: "2026-09-14",
    importance: "major",
    title: tx("ייבוא מסמכי Word", "Word document import"),
    summary: tx("ייבוא מסמכי Word עם סגנונות, הערות שוליים ורשימות.", "Import Word documents with styles, footnotes and lists."),
    changes: [
      change("features", "ייבוא מסמכי Word", "Word document import"),
      change("typography", "שמירת סגנונות הפסקה בייבוא", "Paragraph styles kept on import"),
      change("improvements", "הערות שוליים מיובאות לתזרים ההערות", "Footnotes imported into the notes flow"),
    ],
    highlights: [
      highlight("word", "upload", tx("ייבוא Word", "Word import"), tx("מסמך קיים נכנס לעימוד עם הסגנונות שלו.", "An existing document enters the layout with its styles.")),
    ],
  },
  {
    version: "0.36.1",
    releaseDate: "2026-09-28",
    importance: "minor",
    title: tx("שמירה אוטומטית", "Autosave"),
    summary: tx("שמירה רציפה ברקע ושחזור טיוטות אחרי סגירה לא צפויה.", "Continuous background saving and draft recovery after an unexpected exit."),
    changes: [
      change("features", "שמירה אוטומטית רציפה", "Continuous autosave"),
      change("improvements", "שחזור טיוטה בהפעלה", "Draft recovery at start"),
    ],
    highlights: [],
  },
  {
    version: "0.36.6",
    releaseDate: "2026-10-26",
    importance: "minor",
    title: tx("כלי טקסט עברי", "Hebrew text tools"),
    summary: tx("אשף ניקוי טקסט וזיהוי שמות קדושים.", "A text clean-up wizard and detection of holy names."),
    changes: [
      change("features", "אשף ניקוי טקסט", "Text clean-up wizard"),
      change("typography", "נרמול מירכאות וגרשיים", "Normalising quotes and geresh marks"),
    ],
    highlights: [],
  },
  {
    version: "0.36.8",
    releaseDate: "2026-11-16",
    importance: "minor",
    title: tx("מפקח הקשרי", "Contextual inspector"),
    summary: tx("מפקח שמציג את הגדרות הרכיב הנבחר.", "An inspector that shows the settings of the selected element."),
    changes: [
      change("features", "מפקח הקשרי לפסקה ולתזרים", "Contextual inspector for paragraphs and flows"),
      change("performance", "עימוד מחדש של העמודים שהשתנו בלבד", "Only changed pages are laid out again"),
    ],
    highlights: [],
  },
  {
    version: "0.37.0",
    releaseDate: "2026-12-21",
    importance: "major",
    title: tx("תוספים, עדכונים והגדרות", "Plugins, updates and settings"),
    summary: tx("תוספים של המשתמש בסביבה מוגנת, עדכונים מקוונים ולא מקוונים, וחלון הגדרות חדש.", "User plugins in a protected environment, online and offline updates, and a new settings dialog."),
    changes: [
      change("features", "תוספים ב-TypeScript וב-JavaScript עם הרשאות", "TypeScript and JavaScript plugins with permissions"),
      change("features", "עדכון מקוון עם אימות SHA-256", "Online update with SHA-256 verification"),
      change("improvements", "עדכון לא מקוון מכונן נשלף או מקובץ", "Offline update from a removable drive or a file"),
      change("improvements", "חלון הגדרות בחמש לשוניות", "A settings dialog in five tabs"),
      change("fixes", "גרסת התוכנה מוצגת זהה בכל המסכים", "The program version shows the same on every screen"),
    ],
    highlights: [
      highlight("plugins", "plugin", tx("תוספים מוגנים", "Protected plugins"), tx("כל תוסף רץ בנפרד ומקבל רק את ההרשאות שלו.", "Each plugin runs apart and gets only its own permissions.")),
      highlight("updates", "download", tx("עדכונים", "Updates"), tx("הורדה מאומתת בתוך התוכנה, או התקנה מכונן נשלף.", "A verified download inside the program, or install from a removable drive.")),
      highlight("settings", "settings", tx("הגדרות", "Settings"), tx("מראה, נגישות, תוספים, עדכונים ויומנים במקום אחד.", "Appearance, accessibility, plugins, updates and logs in one place.")),
    ],
  },
];

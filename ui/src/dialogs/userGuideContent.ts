// The built-in user guide: its sections in order, each with its blocks in
// Hebrew and in English.
export interface GuideBlock {
  title?: string;
  body: string;
  items?: string[];
  tip?: string;
}

export interface GuideSection {
  id: string;
  icon: string;
  title: { he: string; en: string };
  blocks: { he: GuideBlock[]; en: GuideBlock[] };
}

export const GUIDE_SECTIONS: readonly GuideSection[] = [
  {
    id: "start",
    icon: "brand",
    title: { he: "התחלה מהירה", en: "Quick Start" },
    blocks: {
      he: [
        { body: "מסך הפתיחה מציע מסמך ריק, ייבוא של קובץ קיים ורשימת הפרויקטים האחרונים.", items: ["בחרו מסמך ריק או ייבאו קובץ Word, Markdown או טקסט.", "בחרו תבנית עימוד.", "כתבו בעורך הטקסט וצפו בדפים מתעדכנים."] },
        { title: "שמירה אוטומטית", body: "המסמך נשמר כטיוטה תוך כדי עבודה, וניתן לשחזר אותו לאחר קריסה.", tip: "אפשר לחזור למסך הפתיחה בכל עת בקיצור Ctrl+Shift+P." },
      ],
      en: [
        { body: "The start screen offers a blank document, an import of an existing file and the list of recent projects.", items: ["Choose a blank document or import a Word, Markdown or text file.", "Pick a layout template.", "Write in the story editor and watch the pages update."] },
        { title: "Automatic saving", body: "The document is kept as a draft while you work and can be recovered after a crash.", tip: "Return to the start screen at any time with Ctrl+Shift+P." },
      ],
    },
  },
  {
    id: "documents",
    icon: "folder",
    title: { he: "פתיחה, ייבוא ושמירה", en: "Opening, Importing & Saving" },
    blocks: {
      he: [
        { title: "פרויקטים", body: "פרויקט נשמר כקובץ ‎.vmr אחד הכולל את המסמך, הנכסים והתצוגות המקדימות.", items: ["פתיחה: Ctrl+O", "שמירה: Ctrl+S", "שמירה בשם: Ctrl+Shift+S"] },
        { title: "ייבוא", body: "ייבוא מקבל מסמכי Word, קובצי Markdown וטקסט פשוט. הערות שוליים ועיצוב בסיסי נשמרים.", tip: "אחרי הייבוא נבחרת תבנית העימוד שבה ישובץ התוכן." },
      ],
      en: [
        { title: "Projects", body: "A project is saved as one .vmr file holding the document, its assets and previews.", items: ["Open: Ctrl+O", "Save: Ctrl+S", "Save as: Ctrl+Shift+S"] },
        { title: "Import", body: "Import accepts Word documents, Markdown and plain text. Footnotes and basic formatting are kept.", tip: "After an import you choose the layout template the content is placed in." },
      ],
    },
  },
  {
    id: "layouts",
    icon: "templateBook",
    title: { he: "בחירת פריסת עימוד", en: "Choosing a Layout" },
    blocks: {
      he: [{ body: "כל תבנית קובעת את מבנה הדף ואת התזרימים שבו.", items: ["דף גמרא: טקסט מרכזי ומפרשים סביבו.", "מקראות גדולות: פסוקים ומפרשים במספר טורים.", "ספר קריאה: טקסט רציף.", "ספר עם הערות: טקסט והערות שוליים.", "עלון: כותרות ושני טורים."] }],
      en: [{ body: "Each template sets the page's structure and the flows on it.", items: ["Talmud page: a central text with commentaries around it.", "Mikraot Gedolot: verses and commentaries in several columns.", "Reading book: continuous text.", "Book with notes: text and footnotes.", "Bulletin: headings and two columns."] }],
    },
  },
  {
    id: "workspace",
    icon: "canvas",
    title: { he: "סביבת העבודה ומצבי תצוגה", en: "The Workspace & View Modes" },
    blocks: {
      he: [{ body: "שלושה מצבי תצוגה: דפים, מפוצל ועורך טקסט. המעבר ביניהם ב-Ctrl+1, Ctrl+2 ו-Ctrl+3.", items: ["סרגל המבנה מציג את הדפים, התזרימים והסגנונות.", "המפקח מציג את מאפייני הבחירה.", "שורת המצב מציגה את מצב הבדיקה לדפוס."] }],
      en: [{ body: "Three view modes: pages, split and story. Switch between them with Ctrl+1, Ctrl+2 and Ctrl+3.", items: ["The structure bar shows pages, flows and styles.", "The inspector shows the properties of the selection.", "The status bar shows the print check."] }],
    },
  },
  {
    id: "editing",
    icon: "edit",
    title: { he: "כתיבה ועריכה", en: "Writing & Editing" },
    blocks: {
      he: [{ body: "עורך הטקסט עורך תזרים אחד בכל פעם; כל שינוי מעדכן את הדפים.", items: ["ביטול וחזרה: Ctrl+Z ו-Ctrl+Shift+Z", "חיפוש והחלפה: Ctrl+F ו-Ctrl+H", "אשף ניקוי הטקסט: Ctrl+Shift+C"], tip: "הדבקה מתוכנות אחרות מנקה עיצוב זר." }],
      en: [{ body: "The story editor edits one flow at a time; every change updates the pages.", items: ["Undo and redo: Ctrl+Z and Ctrl+Shift+Z", "Find and replace: Ctrl+F and Ctrl+H", "Text clean-up wizard: Ctrl+Shift+C"], tip: "Pasting from other programs drops foreign formatting." }],
    },
  },
  {
    id: "flows",
    icon: "flows",
    title: { he: "טקסט ראשי ומפרשים", en: "Main Text & Commentaries" },
    blocks: {
      he: [{ body: "לכל דף טקסט ראשי ותזרימי פירוש הקשורים אליו בעוגנים. ניתן להוסיף תזרים מותאם עם שם, תפקיד, צבע ומיקום.", tip: "עוגן מחבר פסקת פירוש למקום בטקסט הראשי, והעימוד שומר אותם באותו דף." }],
      en: [{ body: "Each page has a main text and commentary flows tied to it by anchors. A custom flow can be added with a name, role, colour and placement.", tip: "An anchor ties a commentary paragraph to a place in the main text, and the layout keeps them on the same page." }],
    },
  },
  {
    id: "gestures-zoom",
    icon: "search",
    title: { he: "תקריב (זום) ומחוות מגע", en: "Zoom & Touchpad Gestures" },
    blocks: {
      he: [{ body: "התקריב נע בין 25% ל-400%.", items: ["הגדלה והקטנה: Ctrl+= ו-Ctrl+-", "התאמה לחלון: Ctrl+0", "Ctrl וגלגלת העכבר או צביטה במשטח המגע"] }],
      en: [{ body: "Zoom ranges from 25% to 400%.", items: ["Zoom in and out: Ctrl+= and Ctrl+-", "Fit to window: Ctrl+0", "Ctrl with the mouse wheel, or a pinch on the touchpad"] }],
    },
  },
  {
    id: "typography-niqqud",
    icon: "typography",
    title: { he: "טיפוגרפיה, ניקוד וגימטריה", en: "Typography, Niqqud & Gematria" },
    blocks: {
      he: [{ body: "סגנונות פסקה ותו קובעים גופן, גודל, ריווח ויישור. ניקוד וטעמים נשמרים ומוצגים במקומם.", items: ["מספור עברי בגימטריה לדפים ולכותרות.", "נרמול טקסט עברי: Ctrl+Shift+N", "יישור דו-צדדי: Ctrl+Alt+J"] }],
      en: [{ body: "Paragraph and character styles set font, size, spacing and alignment. Niqqud and cantillation are kept and shown in place.", items: ["Hebrew gematria numbering for pages and headings.", "Normalise Hebrew text: Ctrl+Shift+N", "Apply justification: Ctrl+Alt+J"] }],
    },
  },
  {
    id: "export",
    icon: "export",
    title: { he: "ייצוא ל-PDF ולדפוס", en: "Exporting to PDF & Print" },
    blocks: {
      he: [{ body: "חלון הייצוא (Ctrl+E) מציע PDF/X-1a לדפוס, PDF/X-4 או PDF למסך, סימני חיתוך והרשמה, גלישה ופרופיל צבע.", tip: "בדיקת הדפוס בחלון מציגה את תוצאות הבדיקה האחרונה לפני הייצוא." }],
      en: [{ body: "The export dialog (Ctrl+E) offers PDF/X-1a for print, PDF/X-4 or screen PDF, crop and registration marks, bleed and a colour profile.", tip: "The print check in the dialog shows the latest check's results before you export." }],
    },
  },
  {
    id: "settings",
    icon: "settings",
    title: { he: "הגדרות והתאמה אישית", en: "Settings & Personalization" },
    blocks: {
      he: [{ body: "ההגדרות (Ctrl+,) כוללות שפה, ערכת צבעים, גודל גופן, נגישות, תוספים, עדכונים ויומנים. כל שינוי חל מיד." }],
      en: [{ body: "Settings (Ctrl+,) hold the language, theme, font size, accessibility, plugins, updates and logs. Every change applies at once." }],
    },
  },
  {
    id: "shortcuts",
    icon: "keyboard",
    title: { he: "קיצורי מקשים", en: "Keyboard Shortcuts" },
    blocks: {
      he: [
        { title: "קבצים", body: "פעולות על מסמכים:", items: ["מסמך חדש: Ctrl+N", "פתיחה: Ctrl+O", "ייבוא: Ctrl+I", "שמירה: Ctrl+S", "שמירה בשם: Ctrl+Shift+S", "שינוי שם: F2", "מסך הפתיחה: Ctrl+Shift+P", "ייצוא ל-PDF: Ctrl+E או Ctrl+P", "יציאה: Ctrl+Q"] },
        { title: "עריכה ותצוגה", body: "עבודה בעורך ובדפים:", items: ["ביטול: Ctrl+Z · חזרה: Ctrl+Shift+Z או Ctrl+Y", "חיפוש: Ctrl+F · החלפה: Ctrl+H", "אשף ניקוי: Ctrl+Shift+C", "הוספת דף: Ctrl+Enter", "דפים, מפוצל, עורך: Ctrl+1, Ctrl+2, Ctrl+3", "תקריב: Ctrl+=, Ctrl+-, התאמה: Ctrl+0", "הגדרות: Ctrl+,", "לוח הפקודות: Ctrl+K"], tip: "הקיצורים פועלים גם כשפריסת המקלדת עברית." },
      ],
      en: [
        { title: "Files", body: "Working with documents:", items: ["New document: Ctrl+N", "Open: Ctrl+O", "Import: Ctrl+I", "Save: Ctrl+S", "Save as: Ctrl+Shift+S", "Rename: F2", "Start screen: Ctrl+Shift+P", "Export to PDF: Ctrl+E or Ctrl+P", "Quit: Ctrl+Q"] },
        { title: "Editing and view", body: "Working in the editor and the pages:", items: ["Undo: Ctrl+Z · Redo: Ctrl+Shift+Z or Ctrl+Y", "Find: Ctrl+F · Replace: Ctrl+H", "Clean-up wizard: Ctrl+Shift+C", "Add a page: Ctrl+Enter", "Pages, split, story: Ctrl+1, Ctrl+2, Ctrl+3", "Zoom: Ctrl+=, Ctrl+-, fit: Ctrl+0", "Settings: Ctrl+,", "Command palette: Ctrl+K"], tip: "The shortcuts also work with a Hebrew keyboard layout." },
      ],
    },
  },
];

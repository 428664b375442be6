// The sample story a new document of each template starts with. Commentary
// paragraphs open with their heading words, written here between "<b>" and
// "</b>": a new document holds them as bold spans of the plain text, so the
// editor shows no markup and the page sets the words bold.
import { codePointLength } from "../codePoints.ts";
import type { StoryParagraph, StorySpan } from "../types.ts";

type Sample = readonly [id: string, text: string];
type SampleFlow = readonly [styleId: string, paragraphs: readonly Sample[]];
type SampleSet = Readonly<Record<"gemara" | "rashi" | "tosafot" | "notes", SampleFlow | undefined>>;

const DEFAULT_SET: SampleSet = {
  gemara: [
    "style-gemara-main",
    [
      ["g-1", "מֵאֵימָתַי קוֹרִין אֶת שְׁמַע בְּעַרְבִית, מִשָּׁעָה שֶׁהַכֹּהֲנִים נִכְנָסִים לֶאֱכוֹל בִּתְרוּמָתָן, עַד סוֹף הָאַשְׁמוּרָה הָרִאשׁוֹנָה."],
      ["g-2", "דִּבְרֵי רַבִּי אֱלִיעֶזֶר. וַחֲכָמִים אוֹמְרִים: עַד חֲצוֹת. רַבָּן גַּמְלִיאֵל אוֹמֵר: עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר."],
      ["g-3", "מַעֲשֶׂה שֶׁבָּאוּ בָנָיו מִבֵּית הַמִּשְׁתֶּה, אָמְרוּ לוֹ: לֹא קָרִינוּ אֶת שְׁמַע. אָמַר לָהֶם: אִם לֹא עָלָה עַמּוּד הַשַּׁחַר, חַיָּיבִין אַתֶּם לִקְרוֹת."],
      ["g-4", "גְּמָ׳ תַּנָּא הֵיכָא קָאֵי דְּקָתָנֵי מֵאֵימָתַי? וְתוּ, מַאי שְׁנָא דְּתָנֵי בְּעַרְבִית בְּרֵישָׁא?"],
      ["g-5", "תַּנָּא אַקְּרָא קָאֵי: דִּכְתִיב ״בְּשָׁכְבְּךָ וּבְקוּמֶךָ״, וְהָכִי קָתָנֵי: זְמַן קְרִיאַת שְׁמַע דִּשְׁכִיבָה אֵימַת."],
      ["g-6", "וְאִי בָּעֵית אֵימָא: יָלֵיף מִבְּרִיָּיתוֹ שֶׁל עוֹלָם, דִּכְתִיב ״וַיְהִי עֶרֶב וַיְהִי בֹקֶר יוֹם אֶחָד״."],
      ["g-7", "אִי הָכִי, סֵיפָא דְּקָתָנֵי: בַּשַּׁחַר מְבָרֵךְ שְׁתַּיִם לְפָנֶיהָ וְאַחַת לְאַחֲרֶיהָ, וּבָעֶרֶב מְבָרֵךְ שְׁתַּיִם לְפָנֶיהָ וּשְׁתַּיִם לְאַחֲרֶיהָ."],
    ],
  ],
  rashi: [
    "style-rashi-body",
    [
      ["r-1", "<b>מֵאֵימָתַי</b> קוֹרִין אֶת שְׁמַע בְּעַרְבִית: מִשָּׁעָה שֶׁהַכֹּהֲנִים נִכְנָסִים לֶאֱכוֹל, כְּלוֹמַר מִשֶּׁיֵּצְאוּ הַכּוֹכָבִים."],
      ["r-2", "<b>עַד סוֹף הָאַשְׁמוּרָה</b>: שְׁלִישׁ הַלַּיְלָה, כִּדְמְפָרֵשׁ בַּגְּמָרָא, וּמִשָּׁם וְאֵילָךְ לֹא מִקְרֵי זְמַן שְׁכִיבָה."],
      ["r-3", "<b>וַחֲכָמִים אוֹמְרִים עַד חֲצוֹת</b>: וְעָשׂוּ סְיָיג לְהַרְחִיק אֶת הָאָדָם מִן הָעֲבֵירָה."],
      ["r-4", "<b>עַד שֶׁיַּעֲלֶה עַמּוּד הַשַּׁחַר</b>: שֶׁכָּל הַלַּיְלָה קָרוּי זְמַן שְׁכִיבָה."],
      ["r-5", "<b>מִבֵּית הַמִּשְׁתֶּה</b>: מִסְּעוּדַת נִשּׂוּאִין, וְנִתְאַחֲרוּ עַד אַחַר חֲצוֹת."],
      ["r-6", "<b>הֵיכָא קָאֵי</b>: מֵהֵיכָן לָמַד שֶׁיֵּשׁ חוֹבָה לִקְרוֹת, שֶׁשּׁוֹאֵל מֵאֵימָתַי."],
      ["r-7", "<b>אַקְּרָא קָאֵי</b>: עַל הַמִּקְרָא הוּא סוֹמֵךְ, וְשָׁם לָמַד הַחוֹבָה."],
    ],
  ],
  tosafot: [
    "style-tosafot-body",
    [
      ["t-1", "<b>מֵאֵימָתַי קוֹרִין</b>. פֵּירֵשׁ רַשִׁ״י וְכוּ׳, וְקַשֶּׁה לְפֵירוּשׁוֹ שֶׁהֲרֵי אֵין הָעוֹלָם רְגִילִין לִקְרוֹת סָמוּךְ לַשְּׁכִיבָה."],
      ["t-2", "<b>עַד סוֹף הָאַשְׁמוּרָה</b>. פְּלוּגְתָּא הִיא בַּגְּמָרָא אִם שָׁלֹשׁ מִשְׁמָרוֹת הָוֵי הַלַּיְלָה אוֹ אַרְבַּע."],
      ["t-3", "<b>וַחֲכָמִים אוֹמְרִים</b>. וְהִלְכְתָא כְּרַבָּן גַּמְלִיאֵל בְּדִיעֲבַד, וְלְכַתְּחִילָּה עַד חֲצוֹת."],
      ["t-4", "<b>תַּנָּא הֵיכָא קָאֵי</b>. וְאִם תֹּאמַר, וְלִתְנֵי דְּשַׁחֲרִית בְּרֵישָׁא? וְיֵשׁ לוֹמַר, מִשּׁוּם דִּכְתִיב בְּשָׁכְבְּךָ בְּרֵישָׁא."],
    ],
  ],
  notes: [
    "style-footnotes",
    [
      ["n-1", "<b>מסורת הש״ס</b>: תוספתא פרק א׳, ירושלמי פרק א׳ הלכה א׳."],
      ["n-2", "<b>עין משפט</b>: רמב״ם הלכות קריאת שמע פרק א׳ הלכה ט׳."],
      ["n-3", "<b>תורה אור</b>: דברים ו׳, ז׳; בראשית א׳, ה׳."],
    ],
  ],
};

const SETS: Readonly<Record<string, SampleSet>> = {
  prose: {
    gemara: [
      "normal",
      [
        ["p-1", "האות העברית נולדה על קלף ואבן, ועברה מיד הסופר אל סדר הדפוס בלי לאבד את צורתה. מי שמסדר ספר בעברית יורש מסורת ארוכה של עין ויד."],
        ["p-2", "שורה טובה נמדדת בקצב שלה: רווחים שווים בין המילים, בלי נהרות לבנים בגוף העמוד, ובלי מילה בודדת שנשארה לבדה בשורה האחרונה."],
        ["p-3", "הדף העברי נקרא מימין לשמאל, ולכן השוליים הפנימיים עומדים בצדו הימני של עמוד ימני. הכריכה מכתיבה את הסדר, והעין מתרגלת אליו מהר."],
        ["p-4", "סוף דבר: הסדר מגיש את הטקסט לקורא כמו שולחן ערוך. כשהעבודה נעשית היטב, איש אינו מבחין בה, וזה שכרה."],
      ],
    ],
    rashi: undefined,
    tosafot: undefined,
    notes: undefined,
  },
  mikraot: {
    gemara: [
      "style-gemara-main",
      [
        ["m-1", "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ. וְהָאָרֶץ הָיְתָה תֹהוּ וָבֹהוּ וְחֹשֶׁךְ עַל פְּנֵי תְהוֹם."],
        ["m-2", "וַיֹּאמֶר אֱלֹהִים יְהִי אוֹר וַיְהִי אוֹר. וַיַּרְא אֱלֹהִים אֶת הָאוֹר כִּי טוֹב."],
      ],
    ],
    rashi: [
      "style-rashi-body",
      [
        ["mr-1", "<b>בְּרֵאשִׁית</b>: אֵין הַמִּקְרָא הַזֶּה אוֹמֵר אֶלָּא דָּרְשֵׁנִי."],
        ["mr-2", "<b>אֶת הָאוֹר כִּי טוֹב</b>: אַף בָּזֶה אָנוּ צְרִיכִין לְדִבְרֵי אַגָּדָה."],
      ],
    ],
    tosafot: [
      "style-tosafot-body",
      [
        ["mt-1", "בְּקַדְמִין בְּרָא יְיָ יָת שְׁמַיָּא וְיָת אַרְעָא."],
        ["mt-2", "וַאֲמַר יְיָ יְהֵי נְהוֹרָא וַהֲוָה נְהוֹרָא."],
      ],
    ],
    notes: ["style-footnotes", [["mn-1", "<b>בְּרֵאשִׁית בָּרָא</b>: לשון הרמב״ן, הבריאה יש מאין, ואין לנו בלשון הקודש מלה אחרת לזה."]]],
  },
  notes: {
    gemara: [
      "normal",
      [
        ["n-1", "ספר עם הערות שוליים מוליך את הקורא בשני נתיבים: גוף הטקסט בראש העמוד, והמקורות והביאורים בתחתיתו."],
        ["n-2", "ההערה נקשרת לסימן בגוף הטקסט, והסדר דואג שתופיע באותו עמוד שבו נמצא הסימן."],
      ],
    ],
    rashi: undefined,
    tosafot: undefined,
    notes: [
      "style-footnotes",
      [
        ["fn-1", "1. על סדר העמוד ראו בהקדמה."],
        ["fn-2", "2. כשההערה ארוכה מן העמוד, היא ממשיכה בעמוד הבא."],
      ],
    ],
  },
  bulletin: {
    gemara: [
      "normal",
      [
        ["b-1", "שבוע טוב לכל הקהילה! בגיליון השבוע: דבר תורה, הלכה למעשה וזמני התפילות."],
        ["b-2", "דבר על הפרשה: בפרשתנו נאמר ״ויהי ערב ויהי בוקר״, ומכאן שהיום מתחיל בערב, וכך נוהגים בכל מועד."],
      ],
    ],
    rashi: ["normal", [["br-1", "הלכה למעשה: הנכנס לבית הכנסת בשעה שהציבור קורא קריאת שמע, קורא עמהם את הפסוק הראשון."]]],
    tosafot: undefined,
    notes: ["style-footnotes", [["bn-1", "זמני התפילות: שחרית 7:00 · מנחה 17:15 · ערבית 18:00"]]],
  },
  blank: {
    gemara: ["normal", [["p-blank-1", ""]]],
    rashi: undefined,
    tosafot: undefined,
    notes: undefined,
  },
};

const BOLD = /<b>(.*?)<\/b>/gu;

// The sample's text without its bold marks, and a bold span over each marked run.
function paragraph(id: string, styleId: string, marked: string): StoryParagraph {
  const spans: StorySpan[] = [];
  let text = "";
  let last = 0;
  for (const match of marked.matchAll(BOLD)) {
    text += marked.slice(last, match.index);
    const start = codePointLength(text);
    text += match[1]!;
    spans.push({ start, end: codePointLength(text), format: { fontWeight: 700 } });
    last = match.index! + match[0].length;
  }
  text += marked.slice(last);
  return spans.length === 0 ? { id, styleId, text } : { id, styleId, text, spans };
}

function build(flow: SampleFlow | undefined): StoryParagraph[] {
  if (!flow) return [];
  const [styleId, samples] = flow;
  return samples.map(([id, text]) => paragraph(id, styleId, text));
}

/** A fresh sample story for the template (the Talmud page's for an id without a set of its own). */
export function getDefaultFlowsForTemplate(template: string): Record<string, StoryParagraph[]> {
  const set = Object.hasOwn(SETS, template) ? SETS[template]! : DEFAULT_SET;
  return { gemara: build(set.gemara), rashi: build(set.rashi), tosafot: build(set.tosafot), notes: build(set.notes) };
}

// Component test page for the contextual inspector: the page's services start
// as the application's entry starts them, and the inspector is handed to the
// test as `window.__VMR_PAGE__`, to be built with fake callbacks.
import { exposePage } from "../support/pageStart.ts";
import { getDefaultMultiApparatusConfigs } from "../../src/document/apparatus.ts";
import { getBuiltinGrepRules } from "../../src/document/grepRules.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { ContextualInspector } from "../../src/inspector/contextualInspector.ts";

exposePage({
  getI18n,
  ContextualInspector,
  getBuiltinGrepRules,
  getDefaultMultiApparatusConfigs,
});

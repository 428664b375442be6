// Component test page for the structure bar: the page's services start as the
// application's entry starts them, and the bar, the estimate and the
// templates are handed to the test as `window.__VMR_PAGE__`.
import { exposePage } from "../support/pageStart.ts";
import { getI18n } from "../../src/i18n/i18n.ts";
import { StructureBar } from "../../src/canvas/structureBar.ts";
import { FlowPaginator } from "../../src/document/templates/flowPaginator.ts";
import { getDefaultFlowsForTemplate } from "../../src/document/templates/sampleStories.ts";
import { getFlowsForTemplate } from "../../src/document/templates/templateFlows.ts";

exposePage({
  getI18n,
  StructureBar,
  FlowPaginator,
  getDefaultFlowsForTemplate,
  getFlowsForTemplate,
});

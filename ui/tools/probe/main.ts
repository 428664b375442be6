// vmr-ui-probe: the front end's services from the command line, for tests and
// diagnosis. `node vmr-ui-probe.cjs SUBCOMMAND [ARGS]`, input on stdin.
// Results print as compact JSON unless a subcommand prints text; a service
// error prints one line and exits 1; a usage error exits 2.
import { UsageError, type Subcommand } from "./common.ts";
import { SUBCOMMANDS as CORE } from "./subcommands.ts";
import { SUBCOMMANDS as INSPECTOR } from "./inspector.ts";
import { SUBCOMMANDS as HEBREW } from "./hebrew.ts";
import { SUBCOMMANDS as UPDATES } from "./updates.ts";
import { SUBCOMMANDS as PLUGINS } from "./plugins.ts";

// Each group of subcommands lives in its own file; a new group adds one line here.
const SUBCOMMANDS: Readonly<Record<string, Subcommand>> = {
  ...CORE,
  ...INSPECTOR,
  ...HEBREW,
  ...UPDATES,
  ...PLUGINS,
};

async function main(argv: string[]): Promise<number> {
  const [name, ...args] = argv;
  const sub = name !== undefined ? SUBCOMMANDS[name] : undefined;
  if (!sub) {
    const names = Object.keys(SUBCOMMANDS).join(", ");
    process.stderr.write(name === undefined ? `usage: vmr-ui-probe SUBCOMMAND [ARGS] (${names})\n` : `unknown subcommand: ${name} (${names})\n`);
    return 2;
  }
  try {
    const result = await sub(args);
    process.stdout.write(result.kind === "text" ? result.text : JSON.stringify(result.value) + "\n");
    return 0;
  } catch (error) {
    if (error instanceof UsageError) {
      process.stderr.write(`vmr-ui-probe ${name}: ${error.message}\n`);
      return 2;
    }
    process.stdout.write(`${error instanceof Error ? error.message : String(error)}\n`.replace(/\n(?=.)/g, " "));
    return 1;
  }
}

main(process.argv.slice(2)).then((code) => {
  process.exitCode = code;
});

// The fixed sections of the Markdown reference. Each ends without a line feed;
// the renderer joins them to the tables.
#include "QuillaryCore/CLI/CLICommandCatalog.hpp"

namespace quillary::CLICommandCatalog {

const std::string& markdownPreamble() {
    static const std::string text = R"(# Quillary CLI (`quillary-cli`) — full reference

`quillary-cli` is the **headless remote-control surface** for Quillary. Every user-facing
action in the GUI has a command here, and **every command supports `--json`** with stable,
machine-readable output — so an LLM (or any automation) can drive the app end-to-end without
the GUI.

The CLI reads and writes the **same** data the app uses (`~/.local/share/Quillary/`):
`state.sqlite` (WAL — safe to touch while the app is running),
`watchlist.yaml`, `settings.yaml`, `notifications.sqlite`. YAML writes are atomic; DB writes
go through the WAL + busy-timeout contract, so concurrent GUI + CLI access is safe.

> **Generated file.** This document is generated from `CLICommandCatalog` in `QuillaryCore`.
> Do not edit by hand — run `quillary-cli docs > docs/CLI.md` to regenerate it.

## Conventions

- **`--json`** — emit a single JSON value (object or array) to stdout. Without it, output is
  human-readable text. JSON keys are stable snake_case; missing values are `null`.
- **Exit codes** — `0` success; `1` runtime error (message on stderr); `2` usage error
  (unknown command / missing argument). `health` and `ig-doctor` use `2`/non-zero to signal
  "needs attention" (documented per command).
- **Errors** — human mode prints `error: …` to stderr; `--json` prints
  `{"ok": false, "error": "…"}` to stdout and sets a non-zero exit code.
- **Mutating commands** print (or return, with `--json`) `{"ok": true, …}` describing what
  changed. Add `--dry-run` to any mutating command to preview without writing.
- **Migration invariant** — every invocation first runs the data-dir + keyring migration
  (legacy Palimer → Quillary) before touching any path, exactly like the GUI.

Run `quillary-cli help` for a command list, or `quillary-cli help <command>` for details.)";
    return text;
}

const std::string& markdownExamples() {
    static const std::string text = R"(## Examples (LLM-driving the app end-to-end)

```bash
# Subscribe to a podcast and immediately transcribe its backlog headlessly
quillary-cli sources add-podcast https://example.com/show.xml --json
quillary-cli queue run --once --json

# One-off transcribe a YouTube video with Whisper, blocking until done
quillary-cli transcribe "https://www.youtube.com/watch?v=abc123" --start --engine whisper --json

# Switch the engine, then check what this computer resolves to
quillary-cli engine set qwen --json
quillary-cli engine get --json

# Find every episode that mentions a topic and export the top hit as SRT
quillary-cli library search "interest rates" --limit 5 --json
quillary-cli library export local:ab12cd34 --format srt --out ~/Desktop/ --json

# Triage failures
quillary-cli failed --json
quillary-cli retry --all --show myshow --json
```)";
    return text;
}

const std::string& markdownMCP() {
    static const std::string text = R"(## Connect an AI assistant (MCP)

`quillary-cli mcp` runs a minimal [Model Context Protocol](https://modelcontextprotocol.io)
server over stdio, exposing **every command in this reference as an MCP tool**. Read tools
return the command's `--json` output; mutating tools accept a `dry_run` argument that maps to
`--dry-run`, so an assistant can preview a change before committing it.

Register it in your MCP client's JSON configuration (the `mcpServers` block, as below)
with the **absolute path**
to the built binary:

```json
{
  "mcpServers": {
    "quillary": {
      "command": "/absolute/path/to/quillary-cli",
      "args": ["mcp"]
    }
  }
}
```

Any MCP-speaking client works the same way — the transport is newline-delimited JSON-RPC 2.0
on stdin/stdout, and the server blocks until stdin closes. **stdout carries protocol messages
only**; all diagnostics go to stderr, so it is safe to pipe. The tool surface is generated from
the same catalog as this document, so it never drifts from the CLI.)";
    return text;
}

}  // namespace quillary::CLICommandCatalog

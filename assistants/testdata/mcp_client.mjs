// A Model Context Protocol client over stdio for the native end-to-end test,
// on the protocol library's own client. Reads one request per line on standard
// input and answers each with one JSON line:
//   {"start": {"command", "args"}}   starts that command -> {"tools": [names]}
//   {"call": name}                   calls the tool -> {"text", "isError"}
//   {"close": true}                  ends the session -> {"closed": true}
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

let client;
const answer = (value) => process.stdout.write(JSON.stringify(value) + "\n");

for await (const line of createInterface({ input: process.stdin })) {
  try {
    const request = JSON.parse(line);
    if (request.start) {
      const transport = new StdioClientTransport({ ...request.start, stderr: "ignore" });
      client = new Client({ name: "native-e2e", version: "1.0.0" });
      await client.connect(transport);
      const { tools } = await client.listTools();
      answer({ tools: tools.map((t) => t.name) });
    } else if (request.call) {
      const result = await client.callTool({ name: request.call, arguments: {} });
      answer({ text: result.content?.[0]?.text ?? "", isError: result.isError === true });
    } else if (request.close) {
      await client?.close();
      answer({ closed: true });
      break;
    }
  } catch (e) {
    answer({ error: String(e?.message ?? e) });
  }
}

// The user's alternative in Node: URLSearchParams, one "name:  value" line a pair.
const fs = require("fs");
const text = fs.readFileSync(process.argv[2], "latin1");
const lines = [];
for (const [name, value] of new URLSearchParams(text)) lines.push(`${name}:  ${value}\n`);
process.stdout.write(lines.join(""));

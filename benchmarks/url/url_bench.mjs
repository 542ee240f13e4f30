// Node's URL class over the same inputs as url_bench.cpp, with the same output.
// Usage: node url_bench.mjs DATA_FOLDER
import { readFileSync } from "node:fs";

const folder = process.argv[2];
const read = (name) => JSON.parse(readFileSync(`${folder}/${name}`, "utf8"));

// As in the host tests: "https://{host}/x", optionally with the characters that end a host
// percent-encoded.
function hostTestAddress(host, encodeDelimiters) {
  let address = "https://";
  for (const c of host) {
    address += encodeDelimiters && ":/?#\\".includes(c) ? encodeURIComponent(c) : c;
  }
  return address + "/x";
}

const sets = [
  {
    name: "urltestdata",
    cases: read("urltestdata.json")
      .filter((entry) => typeof entry === "object")
      .map((entry) => ({ input: entry.input, base: entry.base ?? undefined })),
  },
  ...[
    ["toascii", "toascii.json", false],
    ["IdnaTestV2", "IdnaTestV2.json", true],
  ].map(([name, file, encode]) => ({
    name,
    cases: read(file)
      .filter((entry) => typeof entry === "object" && entry.input !== "")
      .map((entry) => ({ input: hostTestAddress(entry.input, encode), base: undefined })),
  })),
];

function runCase(c) {
  try {
    return new URL(c.input, c.base).href.length;
  } catch {
    return 0;
  }
}

function parsesPerSecond(cases) {
  let sink = 0;
  for (const c of cases) sink += runCase(c);
  let parses = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1_000_000_000n) {
    for (const c of cases) sink += runCase(c);
    parses += cases.length;
    elapsed = process.hrtime.bigint() - start;
  }
  if (sink === 0) process.stderr.write(" ");
  return Math.round(parses / (Number(elapsed) / 1e9));
}

const all = sets.flatMap((set) => set.cases);
for (const set of [...sets, { name: "all", cases: all }]) {
  console.log(
    JSON.stringify({ set: set.name, inputs: set.cases.length, parses_per_second: parsesPerSecond(set.cases) }),
  );
}

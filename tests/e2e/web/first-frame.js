// Time from navigation to the page's first frame, in fresh headless browser starts: each run starts a
// browser of its own, opens the page and reads when the first frame ended (performance.now() counts
// from the navigation's start). Prints each run's time in milliseconds, one a line.
//
// usage: node first-frame.js FOLDER [RUNS] [BROWSER]   (RUNS: 5 by default; BROWSER: chromium or firefox)
"use strict";

const { launch, serve } = require("./browser");

async function main() {
  const [folder, runs = "5", name = "chromium"] = process.argv.slice(2);
  const server = await serve(folder);
  const times = [];
  for (let i = 0; i < Number(runs); ++i) {
    const browser = await launch(name);
    const page = await browser.newPage();
    await page.goto("http://127.0.0.1:" + server.address().port + "/index.html");
    await page.waitForFunction(() => window.yardloopFirstFrame, { timeout: 60000 });
    times.push(await page.evaluate(() => window.yardloopFirstFrame));
    await browser.close();
    console.log(times[i].toFixed(0));
  }
  server.close();
}

main().catch((error) => {
  console.error("first-frame: " + error.message);
  process.exit(1);
});

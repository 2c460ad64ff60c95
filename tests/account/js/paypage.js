// Opens the local payment page of a purchase in a headless Chromium, optionally takes a picture
// of it, presses Pay or Cancel as a user would, and prints where the browser ended up as one
// line of JSON: {"url": ..., "text": ..., "browser": ...}.
//   node paypage.js <page address> <pay|cancel> [picture.png]
'use strict';
const puppeteer = require('puppeteer-core');

async function main() {
  const [address, action, picture] = process.argv.slice(2);
  if (!address || (action !== 'pay' && action !== 'cancel')) {
    process.stderr.write('usage: node paypage.js <address> <pay|cancel> [picture.png]\n');
    process.exit(2);
  }
  const browser = await puppeteer.launch({
    executablePath: process.env.ORV_CHROMIUM || '/usr/lib/chromium/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 700 });
    const opened = await page.goto(address, { waitUntil: 'load' });
    if (!opened || opened.status() !== 200)
      throw new Error('the payment page answered ' + (opened ? opened.status() : 'nothing'));
    if (picture)
      await page.screenshot({ path: picture });
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#' + action)]);
    const text = await page.$eval('body', (body) => body.innerText);
    process.stdout.write(JSON.stringify({ url: page.url(), text, browser: await browser.version() }) + '\n');
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});

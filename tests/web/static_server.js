// A static web server for the page's folder on 127.0.0.1, as any plain server
// would serve it (no special headers): used by scripts/serve-web.sh and by
// the browser tests and benchmark. Paths stay inside the folder; the port is
// the one asked for, or a free one when it is taken or 0 is asked.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0]);
  } catch (error) {
    return null;
  }
  const relative = path.normalize(decoded).replace(/^([/\\])+/, '');
  const full = path.join(root, relative === '' ? 'index.html' : relative);
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  return full;
}

// Resolves to {server, url, transfers}; transfers lists what was sent, for
// the benchmark's transfer sizes.
function startServer(folder, port = 0) {
  const root = path.resolve(folder);
  const transfers = [];
  const server = http.createServer((request, response) => {
    const file = resolveInside(root, request.url);
    if (file === null || request.method !== 'GET') {
      response.writeHead(file === null ? 403 : 405);
      response.end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      const headers = {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                       'Cache-Control': 'no-store'};
      const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
      const sent = gzip ? zlib.gzipSync(body, {level: 9}) : body;
      if (gzip) headers['Content-Encoding'] = 'gzip';
      transfers.push({file: path.relative(root, file), bytes: body.length, sent: sent.length});
      response.writeHead(200, headers);
      response.end(sent);
    });
  });
  return new Promise((resolve, reject) => {
    const listen = (wanted) => {
      server.once('error', (error) => {
        if (error.code === 'EADDRINUSE' && wanted !== 0) listen(0);
        else reject(error);
      });
      server.listen(wanted, '127.0.0.1', () => {
        const address = server.address();
        resolve({server, url: `http://127.0.0.1:${address.port}/`, transfers});
      });
    };
    listen(port);
  });
}

module.exports = {startServer};

if (require.main === module) {
  const folder = process.argv[2];
  const port = Number(process.argv[3] || 0);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: static_server.js WEB_FOLDER [PORT]  (the folder holds index.html)');
    process.exit(2);
  }
  startServer(folder, port).then(({url}) => {
    console.log(`snowfield is served at ${url}  (Ctrl+C stops the server)`);
  }, (error) => {
    console.error(`cannot serve: ${error.message}`);
    process.exit(1);
  });
}

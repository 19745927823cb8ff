// The command-line flags Chromium gets in the page's tests and benchmarks.
// Node.js side; no state.
'use strict';

// WebGL on Mesa's llvmpipe through ANGLE's EGL backend, not SwiftShader: on
// two cores SwiftShader drew the page at 10 frames a second and llvmpipe at
// 26, and a check that times the looks against the sound needs 15. The
// pixels match the OSMesa frames all the same.
function chromiumArgs(width, height, extra = []) {
  const args = ['--use-gl=angle', '--use-angle=gl-egl', '--ignore-gpu-blocklist', '--enable-gpu',
                '--ozone-platform=headless', `--window-size=${width},${height}`, ...extra];
  // Chromium will not start as root with its sandbox on; anyone else keeps it.
  if (process.getuid?.() === 0) args.unshift('--no-sandbox');
  return args;
}

module.exports = {chromiumArgs};

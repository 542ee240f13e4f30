import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

const here = (relative) => fileURLToPath(new URL(relative, import.meta.url));

// The maker's web host comes from the build (CMake passes it as KG_MAKER_HOST), which names it
// for the program too; the pages read it as __KG_MAKER_HOST__.
const makerHost = process.env.KG_MAKER_HOST;
if (!makerHost) {
  throw new Error("KG_MAKER_HOST is not set: the build passes the maker's host in it");
}

// Two pages (the setup page and the main product's stand-in page) share one script chunk (React
// and the shell's page-side interface) and one style sheet. Every built name but the pages' and
// the logo's carries a content tag: assets/<name>-<tag>.<ext>.
export default defineConfig({
  plugins: [react()],
  define: { __KG_MAKER_HOST__: JSON.stringify(makerHost) },
  server: {
    fs: { allow: [here('.'), here('../platform/shell/page-api')] },
  },
  resolve: {
    alias: { '@shell/page-api': here('../platform/shell/page-api/index.js') },
  },
  build: {
    outDir: here('../dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      input: { setup: here('setup.html'), main: here('index.html') },
      output: {
        entryFileNames: 'assets/[name]-[hash].js',
        chunkFileNames: 'assets/styles-[hash].js',
        assetFileNames: (asset) =>
          asset.names.some((name) => name.endsWith('.css'))
            ? 'assets/styles-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{js,jsx}', '../platform/shell/page-api/**/*.test.js'],
  },
});

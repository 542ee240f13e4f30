// Rounds to `places` decimals, an exact tie upward, and writes exactly that many.
function fixed(value, places) {
  const scale = 10 ** places;
  return (Math.round(value * scale) / scale).toFixed(places);
}

/** A byte count in decimal units: "182 GB", "96.0 GB", "52.4 MB". */
export function formatSize(bytes) {
  if (bytes >= 1e9) {
    const gigabytes = bytes / 1e9;
    return `${fixed(gigabytes, bytes >= 1e11 ? 0 : 1)} GB`;
  }
  return `${fixed(bytes / 1e6, 1)} MB`;
}

/** The drive part of a Windows path: its first two characters, upper-cased ("C:"). */
export function driveLabel(path) {
  return path.slice(0, 2).toUpperCase();
}

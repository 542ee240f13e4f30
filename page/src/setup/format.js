// `toFixed` rounds the double quotient itself to the nearest value with that many decimals, an exact
// tie upward: 0.15 (a little below the tie as a double) gives 0.1, 0.25 gives 0.3.

/** A byte count in decimal units: "182 GB", "96.0 GB", "52.4 MB". */
export function formatSize(bytes) {
  if (bytes >= 1e9) {
    return `${(bytes / 1e9).toFixed(bytes >= 1e11 ? 0 : 1)} GB`;
  }
  return `${(bytes / 1e6).toFixed(1)} MB`;
}

/** The drive part of a Windows path: its first two characters, upper-cased ("C:"). */
export function driveLabel(path) {
  return path.slice(0, 2).toUpperCase();
}

/**
 * The drive shown for a described folder: the program's `drive` (on Linux the mount point the
 * folder lies under, "/media"), or for a description without one driveLabel of its path; null
 * when that names none (the program found no mount point for the folder).
 */
export function locationDrive(location) {
  return (location.drive ?? driveLabel(location.path)) || null;
}

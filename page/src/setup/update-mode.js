/** Update mode: the program reported an existing installation (a non-empty folder text). */
export function isUpdate(info) {
  return info != null && typeof info.installed === 'string' && info.installed !== '';
}

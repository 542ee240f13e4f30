// The maker's web site, as the pages name it.
export const MAKER_HOST = 'kesselgrint.app';
export const TERMS_URL = `https://${MAKER_HOST}/terms`;
export const PRIVACY_URL = `https://${MAKER_HOST}/privacy`;

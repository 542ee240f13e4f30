// The maker's web site, as the pages name it. The host is the build's (see vite.config.js).
export const MAKER_HOST = __KG_MAKER_HOST__;
export const TERMS_URL = `https://${MAKER_HOST}/terms`;
export const PRIVACY_URL = `https://${MAKER_HOST}/privacy`;

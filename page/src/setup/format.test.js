import { describe, expect, it } from 'vitest';
import { driveLabel, formatSize, locationDrive } from './format.js';

describe('formatSize', () => {
  it.each([
    [0, '0.0 MB'],
    [150_000, '0.1 MB'],
    [180_000, '0.2 MB'],
    [250_000, '0.3 MB'],
    [1_450_000, '1.4 MB'],
    [2_960_000, '3.0 MB'],
    [52_428_800, '52.4 MB'],
    [999_949_999, '999.9 MB'],
    [999_950_000, '1000.0 MB'],
    [1_000_000_000, '1.0 GB'],
    [1_450_000_000, '1.4 GB'],
    [96_000_000_000, '96.0 GB'],
    [99_960_000_000, '100.0 GB'],
    [100_000_000_000, '100 GB'],
    [182_000_000_000, '182 GB'],
    [1_500_000_000_000, '1500 GB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('driveLabel', () => {
  it.each([
    ['c:\\program files', 'C:'],
    ['D:\\Riot Games\\KesselGrint', 'D:'],
    ['\\\\server\\share\\KesselGrint', '\\\\'],
    ['e', 'E'],
    ['', ''],
  ])('%j gives %j', (path, label) => {
    expect(driveLabel(path)).toBe(label);
  });
});

describe('locationDrive', () => {
  it.each([
    [{ path: '/media/Games/KesselGrint', drive: '/media/Games' }, '/media/Games'],
    [{ path: '/home/ana/.local/share/KesselGrint', drive: '/' }, '/'],
    [{ path: 'D:\\Riot Games\\KesselGrint', drive: 'D:' }, 'D:'],
    [{ path: 'e:\\Games\\KesselGrint' }, 'E:'],
    [{ path: '/home/ana/.local/share/KesselGrint', drive: '' }, null],
    [{ path: '' }, null],
  ])('%j is on %j', (location, drive) => {
    expect(locationDrive(location)).toBe(drive);
  });
});

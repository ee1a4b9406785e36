// The module's named constants: how many, their kinds and a sample of values.
import * as kuvo4 from 'kuvo4';
import { Checks } from './check.js';

const c = new Checks('constants');
const numeric = Object.keys(kuvo4).filter(k => typeof kuvo4[k] === 'number');

c.eq('count', numeric.length, 167);
c.eq('event ids', numeric.filter(k => k.startsWith('EVT_')).length, 81);
c.eq('no value 8108', numeric.some(k => kuvo4[k] === 8108), false);
c.eq('no BigInt constants', Object.keys(kuvo4).some(k => typeof kuvo4[k] === 'bigint'), false);

// [name, value]
const sample = [
  ['EVT_INIT', 8000], ['EVT_POS', 8114], ['EVT_KEYDOWN', 8200], ['EVT_CMD', 10000],
  ['EVT_RADIOGROUP_CHECK_CHANGED', 10100], ['EVT_CB_BEFORE_CLOSEUP', 15005], ['EVT_HOT_KEY_SET', 23000],
  ['EVT_POPMENU', 22151], ['EVT_EXTERNAL_BEGIN', 10000000],
  ['STVI_ROOT', 4294901760], ['STVI_FIRST', 4294901761], ['STVI_LAST', 4294901762],
  ['TVC_TOGGLE', 3], ['WndState_Disable', 16], ['kPushInOut', 3],
  ['MB_ICONSTOP', 16], ['MB_ICONERROR', 16], ['MB_YESNOCANCEL', 3], ['IDNO', 7],
  ['SW_SHOWMAXIMIZED', 3], ['SW_MAXIMIZE', 3], ['SW_SHOWDEFAULT', 10],
  ['WM_INITDIALOG', 272], ['WM_SYSCOMMAND', 274], ['MOUSE_MBTN_DBCLICK', 8], ['MK_MBUTTON', 16],
  ['RepeatMode_Reverse', 2], ['GSW_OWNER', 5], ['GSW_PARENT', 4], ['Ani_Unknown', 1000],
  ['CP_UTF8', 65001], ['CP_MACCP', 2], ['SBA_MOUSE_UP', 2],
];
for (const [name, value] of sample) c.eq(name, kuvo4[name], value);

c.eq('equal values under different names',
     [kuvo4.WM_CREATE === kuvo4.IDOK, kuvo4.IDOK === kuvo4.SW_SHOWNORMAL, kuvo4.SW_SHOWNORMAL === kuvo4.TVC_COLLAPSE],
     [true, true, true]);
c.eq('STVI_ROOT is a Number', [typeof kuvo4.STVI_ROOT, 4294901760n == kuvo4.STVI_ROOT, 4294901760n === kuvo4.STVI_ROOT],
     ['number', true, false]);

c.done();

// The main PC's request and answer shapes, one file per area; keep sorted.
export type * from './auth';
export type * from './bills';
export type * from './branding';
export type * from './common';
export type * from './customers';
export type * from './delivery';
export type * from './kitchen';
export type * from './menu';
export type * from './orders';
export type * from './shifts';
export type * from './shop';
export type * from './tables';
export type * from './upi';
export type * from './whatsapp';

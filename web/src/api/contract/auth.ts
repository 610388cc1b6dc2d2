import type { IsoDateTime } from './common';

export interface StaffUser {
  id: string;
  username: string;
  fullName: string;
  /** May be empty. */
  roleName: string;
  permissions: string[];
}

/** An entry of GET /api/v1/auth/pin-staff. */
export interface PinStaffEntry extends StaffUser {
  pinLength: number;
  isOwner: boolean;
  isAdmin: boolean;
}

/** The answer of every sign-in endpoint. */
export interface SignInAnswer {
  token: string;
  user: StaffUser;
  rememberToken?: string;
  rememberExpiresAt?: IsoDateTime;
}

/** POST /api/v1/auth/pin-login */
export interface PinLoginRequest {
  staffId: string;
  pin: string;
  remember: boolean;
}

/** POST /api/v1/auth/login */
export interface LoginRequest {
  username: string;
  password: string;
  remember: boolean;
}

/** POST /api/v1/auth/remember-login */
export interface RememberLoginRequest {
  username: string;
  token: string;
}

/** POST /api/v1/auth/remember-forget */
export interface RememberForgetRequest {
  token: string;
}

/** GET /api/v1/auth/me */
export interface MeAnswer {
  user: StaffUser;
}

/** POST /api/v1/auth/approvals */
export interface ApprovalRequest {
  permission: string;
  approverUsername: string;
  pin: string;
  reason: string;
}

export interface ApprovalAnswer {
  approvalToken: string;
  approver: StaffUser;
}

/** POST /api/v1/devices/pair (no device token yet). */
export interface DevicePairRequest {
  code: string;
  deviceName: string;
  platform: string;
}

export interface DevicePairAnswer {
  /** Present (true) for a Cashier PC or Kitchen PC code; absent for a phone. */
  kestaPc?: true;
  deviceId: string;
  kind: 'cashier' | 'kitchen' | 'phone';
  name: string;
  restaurantName?: string;
  deviceToken: string;
}
